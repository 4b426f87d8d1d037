/*
 * Stores entries back to back in one byte buffer, with two parallel vectors giving the offset
 * where each one ends and whether it is a separator. An entry starts where the one before it ends,
 * so whatever adds an entry must push to both vectors, after its bytes are in the buffer.
 */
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

// Does not go through `close`, which would mark the entry as ordinary text.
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

void GrepEntries::appendRange(const GrepEntries &other, qsizetype first, qsizetype end) {
    // Moves the end offsets from the other buffer to this one. With 10 bytes here and a range
    // starting at byte 6 there, the shift is 4, so an end of 9 becomes 13.
    const qsizetype shift = bytes_.size() - other.startOf(first);
    bytes_.append(QByteArrayView(other.bytes_).sliced(other.startOf(first), other.bytesOf(first, end)));
    for (qsizetype i = first; i < end; ++i) {
        ends_.push_back(other.ends_[size_t(i)] + shift);
        separators_.push_back(other.separators_[size_t(i)]);
    }
}

void GrepEntries::clear() {
    // Truncating keeps the allocated buffer, which `QByteArray::clear` would release.
    bytes_.truncate(0);
    ends_.clear();
    separators_.clear();
}

void GrepEntries::reserve(qsizetype entries, qsizetype bytes) {
    bytes_.reserve(bytes);
    ends_.reserve(size_t(entries));
    separators_.reserve(size_t(entries));
}

void GrepEntries::close() {
    ends_.push_back(bytes_.size());
    separators_.push_back(false);
}

}  // namespace pelto::tools
