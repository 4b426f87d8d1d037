/*
 * Reads typed values out of one JSON object and throws a sentence naming the key when a value does
 * not fit. The getters look a key up through `find`, which treats null like an absent key, then
 * check the type and call `fail` on a mismatch. The reader keeps only references to the object and
 * the record name, and hands out pointers and references into that object, so both must outlive
 * their use.
 */
#include "shared/models/record_reader.h"

#include <cmath>
#include <limits>

namespace pelto {

RecordReader::RecordReader(const Json &json, const char *record) : json_(json), record_(record) {
    if (!json.is_object())
        throw RecordFormatError(
            QStringLiteral("The stored value of %1 is not a JSON object.").arg(QString::fromLatin1(record)));
}

// Builds sentences such as: The key "offset" of a reasoning block is missing or not a number. It
// never returns, which is why callers use the value right after their check.
void RecordReader::fail(const char *key, const char *expectation) const {
    throw RecordFormatError(
        QStringLiteral("The key \"%1\" of %2 %3.")
            .arg(QString::fromLatin1(key), QString::fromLatin1(record_), QString::fromLatin1(expectation)));
}

const Json *RecordReader::find(const char *key) const {
    auto it = json_.find(key);
    if (it == json_.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString RecordReader::requiredString(const char *key) const {
    const Json *value = find(key);
    // A missing key and a wrong type share one check, and so one message.
    if (!value || !value->is_string())
        fail(key, "is missing or not a string");
    return value->get<QString>();
}

std::optional<QString> RecordReader::optionalString(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "is not a string");
    return value->get<QString>();
}

// Absent or null gives "", but a value of another type still fails through `optionalString`.
QString RecordReader::stringOrEmpty(const char *key) const { return optionalString(key).value_or(QString()); }

qint64 RecordReader::requiredInteger(const char *key) const {
    const Json *value = find(key);
    // Judged by how the number is stored, not by its value: 3 passes, while 3.0 is a
    // floating-point number and fails.
    if (!value || !value->is_number_integer())
        fail(key, "is missing or not an integer");
    return truncated(*value);
}

std::optional<qint64> RecordReader::optionalInteger(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        fail(key, "is not an integer");
    return truncated(*value);
}

qint64 RecordReader::requiredTruncated(const char *key) const {
    const Json *value = find(key);
    // Accepts fractions too: 3.7 gives 3 and -3.7 gives -3.
    if (!value || !value->is_number())
        fail(key, "is missing or not a number");
    return truncated(*value);
}

std::optional<qint64> RecordReader::optionalTruncated(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        fail(key, "is not a number");
    return truncated(*value);
}

std::optional<double> RecordReader::optionalReal(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        fail(key, "is not a number");
    return value->get<double>();
}

bool RecordReader::flag(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return false;
    if (!value->is_boolean())
        fail(key, "is not true or false");
    return value->get<bool>();
}

const Json &RecordReader::requiredObject(const char *key) const {
    const Json *value = find(key);
    if (!value || !value->is_object())
        fail(key, "is missing or not an object");
    return *value;
}

const Json &RecordReader::requiredArray(const char *key) const {
    const Json *value = find(key);
    if (!value || !value->is_array())
        fail(key, "is missing or not a list");
    return *value;
}

const Json *RecordReader::optionalObjectArray(const char *key) const {
    const Json *value = find(key);
    if (!value)
        return nullptr;
    if (!value->is_array())
        fail(key, "is not a list");
    // One item of another type fails the whole list, so callers can take every item as an object.
    for (const Json &item : *value)
        if (!item.is_object())
            fail(key, "holds an item that is not an object");
    return value;
}

const Json *RecordReader::objectOrNone(const char *key) const {
    const Json *value = find(key);
    // A wrong type gives nullptr here instead of an error.
    return value && value->is_object() ? value : nullptr;
}

qint64 RecordReader::truncated(const Json &number) {
    // Unsigned numbers must come first, because `is_number_integer` is true for them as well and a
    // plain conversion would turn large ones negative. 18446744073709551615 becomes the largest
    // qint64.
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : static_cast<qint64>(u);
    }
    if (number.is_number_integer())
        return number.get<qint64>();
    const double d = std::trunc(number.get<double>());
    // The bound is 2^63, one more than the largest qint64, which a double cannot hold exactly.
    // Converting a double outside the range is undefined, so both ends are clamped before the
    // cast.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

}  // namespace pelto
