#include "agent/llm/retry_hint.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

namespace pelto::llm {

namespace {

// A plain decimal number (no sign other than a leading minus, no exponent, no hex), as servers
// write these headers; nullopt for anything else, infinities included.
std::optional<double> decimalNumber(const QByteArray &text) {
    if (text.isEmpty())
        return std::nullopt;
    int digits = 0;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The three date forms of HTTP/1.1: IMF-fixdate, the obsolete RFC 850 form and asctime. The day
// name is skipped: it adds nothing, and Qt would check it against two-digit years read as 19xx.
std::optional<QDateTime> httpDate(const QByteArray &text) {
    const QString value = QString::fromLatin1(text).simplified();
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    const QString rest = comma >= 0 ? value.mid(comma + 1).trimmed() : value.section(QLatin1Char(' '), 1);
    const QLocale c = QLocale::c();
    struct Form {
        const char *format;
        bool twoDigitYear;
    };
    static constexpr Form forms[] = {
        {"dd MMM yyyy HH:mm:ss 'GMT'", false},
        {"dd-MMM-yy HH:mm:ss 'GMT'", true},
        {"MMM d HH:mm:ss yyyy", false},
    };
    for (const Form &form : forms) {
        QDateTime date = c.toDateTime(rest, QString::fromLatin1(form.format));
        if (!date.isValid())
            continue;
        // Two-digit years: Qt reads them as 19xx; a server means the nearest century, this one.
        if (form.twoDigitYear && date.date().year() < 1970)
            date = date.addYears(100);
        date.setTimeSpec(Qt::UTC);
        return date;
    }
    return std::nullopt;
}

constexpr double kLongestHintedMicroseconds =
    std::chrono::duration_cast<std::chrono::microseconds>(kLongestHintedWait).count();

// A wait of `text` units of `microsecondsPerUnit` each, when it is a plain decimal number within
// the longest hinted wait. The bound is checked on the double, before anything is converted to a
// whole count: a huge number would overflow it, and the wrapped count would pass any later check.
std::optional<std::chrono::microseconds> waitOf(const QByteArray &text, double microsecondsPerUnit) {
    const std::optional<double> value = decimalNumber(text);
    if (!value || *value < 0)
        return std::nullopt;
    const double microseconds = *value * microsecondsPerUnit;
    if (!(microseconds <= kLongestHintedMicroseconds))  // also false for an infinite product
        return std::nullopt;
    return std::chrono::microseconds(std::llround(microseconds));
}

// The wait until `date`: zero once it has passed, none beyond the longest hinted wait.
std::optional<std::chrono::microseconds> waitUntil(const QDateTime &date, const QDateTime &now) {
    const qint64 ms = now.msecsTo(date);
    if (ms <= 0)
        return std::chrono::microseconds(0);
    if (ms > std::chrono::milliseconds(kLongestHintedWait).count())
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::optional<QByteArray> trimmedHeader(const HttpHeaders &headers, const QByteArray &name) {
    if (auto value = headers.value(name))
        return value->trimmed();
    return std::nullopt;
}

}  // namespace

std::optional<RetryHint> retryHintIn(const HttpHeaders &headers) {
    return retryHintIn(headers, QDateTime::currentDateTimeUtc());
}

std::optional<RetryHint> retryHintIn(const HttpHeaders &headers, const QDateTime &now) {
    RetryHint hint;
    if (auto ms = trimmedHeader(headers, "retry-after-ms"))
        hint.after = waitOf(*ms, 1000.0);
    if (!hint.after) {
        if (auto retryAfter = trimmedHeader(headers, "retry-after")) {
            if (decimalNumber(*retryAfter))
                hint.after = waitOf(*retryAfter, 1000000.0);
            else if (auto date = httpDate(*retryAfter))
                hint.after = waitUntil(*date, now);
        }
    }
    if (auto should = trimmedHeader(headers, "x-should-retry")) {
        const QByteArray lower = should->toLower();
        if (lower == "true")
            hint.shouldRetry = true;
        else if (lower == "false")
            hint.shouldRetry = false;
    }
    if (!hint.after && !hint.shouldRetry)
        return std::nullopt;
    return hint;
}

}  // namespace pelto::llm
