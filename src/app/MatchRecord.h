#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class VaraZadorirUrl;

// One old page and what it redirects to. Shared by identity (the match list, Smart Match's undo
// buffer, the table), so it lives in a std::shared_ptr. Absent keys of the stored form are empty
// optionals; the accessors give the "treated as NO" reading.
struct MatchRecord {
    // Key texts of the stored form (project files, templates of other tools).
    static constexpr QLatin1StringView kFrom{"from"};
    static constexpr QLatin1StringView kFromStatus{"fromstatus"};
    static constexpr QLatin1StringView kSelected{"selected"};
    static constexpr QLatin1StringView kConfidence{"confidence"};
    static constexpr QLatin1StringView kTo{"to"};
    static constexpr QLatin1StringView kStatus{"status"};
    static constexpr QLatin1StringView kVerified{"verified"};
    static constexpr QLatin1StringView kCustom{"custom"};
    static constexpr QLatin1StringView kExternal{"external"};
    static constexpr QLatin1StringView kFromTitle{"fromtitle"};
    static constexpr QLatin1StringView kToTitle{"totitle"};
    static constexpr QLatin1StringView kFromRelative{"fromrelative"};
    static constexpr QLatin1StringView kToRelative{"torelative"};
    static constexpr QLatin1StringView kFromActual{"fromActual"};
    static constexpr QLatin1StringView kToActual{"toActual"};

    std::shared_ptr<VaraZadorirUrl> from;  // the old page
    QString fromstatus;                    // the old page's status when the record was built
    bool selected = false;                 // ticked for output
    float confidence = 0.0f;               // 0 to 10
    bool confidenceIsFloat = false;        // a built record holds the integer 0 until a target is set
    std::shared_ptr<VaraZadorirUrl> to;    // the target; none while unmatched
    std::optional<QString> status;         // redirect status code written for this match
    std::optional<bool> verified;
    std::optional<bool> custom;            // the target was typed by the user
    std::optional<bool> external;          // a typed target on another site

    // Display caches, filled on first use.
    std::optional<QString> fromtitle;
    std::optional<QString> totitle;
    std::optional<QString> fromrelative;
    std::optional<QString> torelative;

    // Addresses of the pages as a project file stored them.
    std::optional<QString> fromActual;
    std::optional<QString> toActual;

    // Keys of a stored record that none of the fields above model; they travel along unchanged.
    QVariantMap otherKeys;

    bool isMatched() const { return to != nullptr; }
    bool isVerified() const { return verified.value_or(false); }
    bool isCustom() const { return custom.value_or(false); }
    bool isExternal() const { return external.value_or(false); }
};
