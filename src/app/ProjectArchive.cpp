// Project files: the settings, the page lists and the match list in one keyed archive.
#include "ProjectArchive.h"

#include "KeyedArchive.h"
#include "KeyedArchiveReader.h"
#include "KeyedArchiveWriter.h"
#include "StoredValue.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// These three names share the root dictionary with the settings. Writing, checking and reading all
// compare against them, so a changed name would leave the list in an existing project file
// unrecognised.
const QString kOldCollection = QStringLiteral("oldCollection");
const QString kNewCollection = QStringLiteral("newCollection");
const QString kMatches = QStringLiteral("matches");

// How a project setting is checked before it is applied.
struct SettingRule {
    enum Kind { Text, Flag, Number, WholeNumber, WholeNumberOrText };
    const char *key;
    Kind kind;
    // Inclusive bounds, consulted for the three number kinds; Text and Flag ignore them.
    double minimum = 0;
    double maximum = 0;
};

// The single list of known settings: settingsKeys reports it in this order, and
// settingIsAcceptable refuses a key that is not in it.
const SettingRule kSettingRules[] = {
    {"oldSiteLinksLimit", SettingRule::WholeNumberOrText, 0, 6000000},
    {"newSiteLinksLimit", SettingRule::WholeNumberOrText, 0, 6000000},
    {"oldSiteLevelsLimit", SettingRule::WholeNumberOrText, 0, 100000},
    {"newSiteLevelsLimit", SettingRule::WholeNumberOrText, 0, 100000},
    {"oldSiteSlashButton", SettingRule::Flag},
    {"newSiteSlashButton", SettingRule::Flag},
    {"oldSiteQSButton", SettingRule::Flag},
    {"newSiteQSButton", SettingRule::Flag},
    {"oldSiteKeepsCanonicalOnly", SettingRule::Flag},
    {"newSiteKeepsCanonicalOnly", SettingRule::Flag},
    {"oldIgnoreList", SettingRule::Text},
    {"newIgnoreList", SettingRule::Text},
    {"status", SettingRule::Text},
    {"oldNumberThreads", SettingRule::Number, 1, 100},
    {"newNumberThreads", SettingRule::Number, 1, 100},
    {"lineSeparator", SettingRule::WholeNumber, 0, 2},
    {"old_root", SettingRule::Text},
    {"root", SettingRule::Text},
    {"oldSiteSource", SettingRule::WholeNumber, 0, 1},
    {"newSiteSource", SettingRule::WholeNumber, 0, 1},
    {"oldHubStartingDir", SettingRule::Text},
    {"newHubStartingDir", SettingRule::Text},
    {"oldStartingUrl", SettingRule::Text},
    {"newStartingUrl", SettingRule::Text},
    {"oldFileBaseUrl", SettingRule::Text},
    {"newFileBaseUrl", SettingRule::Text},
};

// Checks type and range without converting the value. Number takes fractions such as 2.5, while
// the whole-number kinds compare the value with its floor, so 12.0 passes and 12.5 does not.
bool acceptable(const SettingRule &rule, const QVariant &value)
{
    // The finite test keeps out infinity and NaN before the bounds are compared.
    auto inRange = [&rule](double d) { return std::isfinite(d) && d >= rule.minimum && d <= rule.maximum; };
    switch (rule.kind) {
    case SettingRule::Text:
        return value.typeId() == QMetaType::QString;
    case SettingRule::Flag:
        return StoredValue::isNumber(value);
    case SettingRule::Number:
        // A boolean is refused explicitly, so that true cannot pass as the number 1; only Flag
        // leaves out this test.
        return StoredValue::isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble());
    case SettingRule::WholeNumber:
        return StoredValue::isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble()) &&
               std::floor(value.toDouble()) == value.toDouble();
    case SettingRule::WholeNumberOrText: {
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            // Surrounding spaces are allowed, so " 500 " reads as 500. Empty text, "1.5" and
            // numbers too large for the type leave ok false and are refused.
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            return ok && inRange(double(n));
        }
        return StoredValue::isNumber(value) && value.typeId() != QMetaType::Bool && inRange(value.toDouble()) &&
               std::floor(value.toDouble()) == value.toDouble();
    }
    }
    return false;
}

// Every list the project reads is an array of dictionaries: checked before anything is made of it.
Result<void> validate(const KeyedArchiveReader &archive)
{
    const KeyedArchiveReader::Ref root = archive.root();
    if (archive.kind(root) != KeyedArchiveReader::Kind::Dictionary)
        return Failure{QStringLiteral("The archive's root object is not a dictionary.")};
    // A missing list is no error, and other keys are skipped here. The check goes one level deep:
    // an array whose entries are dictionaries passes, whatever those dictionaries hold.
    for (qsizetype i = 0; i < archive.count(root); ++i) {
        const QString &key = archive.keyText(archive.keyNumber(archive.key(root, i)));
        if (key != kOldCollection && key != kNewCollection && key != kMatches)
            continue;
        const KeyedArchiveReader::Ref list = archive.member(root, i);
        if (archive.kind(list) != KeyedArchiveReader::Kind::Array)
            return Failure{QStringLiteral("\"%1\" is not an array.").arg(key)};
        for (qsizetype j = 0; j < archive.count(list); ++j) {
            if (archive.kind(archive.element(list, j)) != KeyedArchiveReader::Kind::Dictionary)
                return Failure{QStringLiteral("\"%1\" holds an entry that is not a dictionary.").arg(key)};
        }
    }
    return {};
}

}  // namespace

QStringList ProjectArchive::settingsKeys()
{
    QStringList keys;
    for (const SettingRule &rule : kSettingRules)
        keys.append(QLatin1String(rule.key));
    return keys;
}

// An unknown key gives false. Reading a project does not call this: the settings come back as
// stored, so the check falls to the code that applies them.
bool ProjectArchive::settingIsAcceptable(const QString &key, const QVariant &value)
{
    for (const SettingRule &rule : kSettingRules) {
        if (key == QLatin1String(rule.key))
            return acceptable(rule, value);
    }
    return false;
}

// Builds the whole archive in memory and touches the path only in the last step, so a list or
// value that cannot be encoded returns its error before any file is written.
Result<void> ProjectArchive::write(const QString &path, const QVariantMap &settings,
                                   const std::optional<PageList> &oldPages, const std::optional<PageList> &newPages,
                                   const MatchList &matches)
{
    // The lists go straight from the records into the archive, the settings as values; the root's keys
    // in text order, as a dictionary writes them.
    QStringList rootKeys = settings.keys();
    // An empty list is left out just like an absent one, so after reading, the two can no longer
    // be told apart.
    if (oldPages && !oldPages->isEmpty())
        rootKeys.append(kOldCollection);
    if (newPages && !newPages->isEmpty())
        rootKeys.append(kNewCollection);
    if (!matches.isEmpty())
        rootKeys.append(kMatches);
    // Sorted after the list names are added. Both loops below follow this order, which is what
    // pairs each entry of keyRefs with the same position in valueRefs.
    rootKeys.sort();
    // A page dictionary is about 30 archive objects, a match about a dozen.
    const qsizetype pageCount = (oldPages ? oldPages->size() : 0) + (newPages ? newPages->size() : 0);
    // The argument is an estimate of the object count: 100 pages and 50 matches give 3000 + 600 =
    // 3600.
    KeyedArchiveWriter writer(30 * pageCount + 12 * matches.size());
    // The root's place is reserved before its contents are written, and setDictionary fills it
    // once the references to them are known.
    const KeyedArchiveWriter::Ref rootRef = writer.reserve();
    std::vector<KeyedArchiveWriter::Ref> keyRefs, valueRefs;
    for (const QString &key : rootKeys)
        keyRefs.push_back(writer.string(key));
    for (const QString &key : rootKeys) {
        Result<KeyedArchiveWriter::Ref> value = Failure{};
        // The dereference relies on the key being in rootKeys just when the list is set, so the
        // settings must not use one of the three list names as a key.
        if (key == kOldCollection)
            value = ProjectPages::write(writer, *oldPages);
        else if (key == kNewCollection)
            value = ProjectPages::write(writer, *newPages);
        else if (key == kMatches)
            value = ProjectMatches::write(writer, matches);
        else
            value = writer.value(settings.value(key), 2);
        if (!value)
            return Failure{value.error()};
        valueRefs.push_back(*value);
    }
    writer.setDictionary(rootRef, keyRefs, valueRefs);
    const Result<QByteArray> bytes = writer.finish(rootRef);
    if (!bytes)
        return Failure{bytes.error()};
    return KeyedArchive::writeBytes(path, *bytes);
}

Result<ProjectArchive::Contents> ProjectArchive::read(const QString &path, VaraZadorirUrlOwner *owner,
                                                      const std::optional<PageList> &oldPagesIfAbsent,
                                                      const std::optional<PageList> &newPagesIfAbsent)
{
    const Result<QByteArray> bytes = KeyedArchive::readBytes(path);
    if (!bytes)
        return Failure{bytes.error()};
    KeyedArchiveReader archive;
    if (Result<void> opened = archive.open(*bytes); !opened)
        return Failure{opened.error()};
    // Runs before any page is made, so an archive of the wrong shape returns an error with nothing
    // yet created for the owner.
    if (Result<void> valid = validate(archive); !valid)
        return Failure{valid.error()};

    // The lists are made straight from the archive, the settings from their values.
    std::optional<KeyedArchiveReader::Ref> oldList, newList, matchList;
    Contents contents;
    const KeyedArchiveReader::Ref root = archive.root();
    // This pass only remembers where the lists are. Matches need both page lists, yet in text
    // order "matches" comes before "newCollection" and "oldCollection", so building them here
    // would be too early.
    for (qsizetype i = 0; i < archive.count(root); ++i) {
        const QString &key = archive.keyText(archive.keyNumber(archive.key(root, i)));
        const KeyedArchiveReader::Ref value = archive.member(root, i);
        if (key == kOldCollection)
            oldList = value;
        else if (key == kNewCollection)
            newList = value;
        else if (key == kMatches)
            matchList = value;
        else
            contents.settings.insert(key, archive.value(value));
    }
    // Without a list in the archive, oldPages keeps its initial state, and the caller's fallback
    // list is used for the matches but not copied into the result.
    if (oldList)
        contents.oldPages = ProjectPages::read(archive, *oldList, owner);
    if (newList)
        contents.newPages = ProjectPages::read(archive, *newList, owner);
    if (matchList) {
        // Each side is chosen on its own: an archive holding only new pages links its matches to
        // those and to the caller's old pages. The test is whether the key was present, so a
        // stored empty list still takes precedence over the fallback.
        contents.matches = ProjectMatches::read(archive, *matchList, oldList ? contents.oldPages : oldPagesIfAbsent,
                                                newList ? contents.newPages : newPagesIfAbsent, contents.notes);
    }
    return contents;
}
