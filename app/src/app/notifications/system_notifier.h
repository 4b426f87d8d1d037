#pragma once
// The app's small interface to the desktop's notifications: show a notice under a number of the
// app's choosing (a newer one with the same number replaces it), remove one or all, and hear which
// was clicked.

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace pelto {

class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;

    // Sets up the desktop's service once; true when notices can be shown. `clicked` hears the
    // payload of a notice the user clicked.
    virtual QCoro::Task<bool> prepare(std::function<void(const QString &payload)> clicked) = 0;
    virtual void show(int id, const QString &title, const QString &body, const QString &payload) = 0;
    virtual void cancel(int id) = 0;
    virtual void cancelAll() = 0;
};

}  // namespace pelto
