#pragma once
// One tab of the terminal strip: a shell the user opened or a command the model left running. A
// tab notifies through `changed` when what the strip shows changes (its title, its end).

#include <QObject>
#include <QString>
#include <optional>

#include "features/terminal/terminal_model.h"

namespace pelto {

class TerminalTab : public QObject {
    Q_OBJECT
public:
    virtual int id() const = 0;
    virtual std::optional<QString> title() const = 0;
    virtual QString folder() const = 0;
    virtual std::optional<int> exitCode() const = 0;
    virtual TerminalModel &terminal() = 0;
    // A command the model started, shown read-only.
    virtual bool isBackground() const = 0;
    // Ends the tab's process and lets it go.
    virtual void dispose() = 0;

signals:
    void changed();
};

}  // namespace pelto
