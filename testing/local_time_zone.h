#pragma once
// Runs a test body in another local time zone, and puts the old one back after it.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace testing_support {

class LocalTimeZone {
public:
    explicit LocalTimeZone(const char *zone) : old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone() {
        if (old_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old_);
        tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray old_;
};

}  // namespace testing_support
