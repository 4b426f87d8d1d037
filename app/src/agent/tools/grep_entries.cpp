#include "agent/tools/grep_entries.h"

#include "shared/core/file_name_text.h"

namespace pelto::tools {

namespace {

constexpr QByteArrayView kSeparator("--");

}  // namespace

QByteArrayView GrepEntries::at(qsizetype i) const {
    const qsizetype start = startOf(i);
    return QByteArrayView(bytes_).sliced(start, ends_[size_t(i)] - start);
}

QString GrepEntries::text(qsizetype i) const { return fileNameText(at(i)); }

QStringList GrepEntries::texts(qsizetype first) const {
    QStringList list;
    list.reserve(std::max<qsizetype>(size() - first, 0));
    for (qsizetype i = std::max<qsizetype>(first, 0); i < size(); ++i)
        list.append(text(i));
    return list;
}

void GrepEntries::append(QByteArrayView entry) {
    bytes_.append(entry);
    close();
}

void GrepEntries::appendSeparator() {
    bytes_.append(kSeparator);
    ends_.push_back(bytes_.size());
    separators_.push_back(true);
}

void GrepEntries::appendFrom(const GrepEntries &other, qsizetype i) {
    if (other.isSeparator(i))
        appendSeparator();
    else
        append(other.at(i));
}

void GrepEntries::close() {
    ends_.push_back(bytes_.size());
    separators_.push_back(false);
}

}  // namespace pelto::tools
