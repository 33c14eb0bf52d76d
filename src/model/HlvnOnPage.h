#pragma once

#include <QString>
#include <memory>

class VaraZadorirUrl;

// One occurrence of a link on one page: a child row of the results outline. It names the record and
// the index of the occurrence in the record's occurrence lists.
class HlvnOnPage {
public:
    HlvnOnPage() = default;
    HlvnOnPage(std::shared_ptr<VaraZadorirUrl> record, int index) : lcurl(std::move(record)), index(index) {}

    void setLcurl(std::shared_ptr<VaraZadorirUrl> record) { lcurl = std::move(record); }
    const std::shared_ptr<VaraZadorirUrl> &getVaraZadorirUrl() const { return lcurl; }
    void setIndex(int value) { index = value; }
    int getIndex() const { return index; }

    // The record's colour class; 0 without a record.
    int getColour() const;
    // The occurrence's own keys ("onpageurl", "linktext", "onpagename", "nofollow"), "" where the list
    // read does not reach the index; any other key is the record's.
    QString getFieldByName(const QString &key) const;

private:
    std::shared_ptr<VaraZadorirUrl> lcurl;
    int index = 0;
};
