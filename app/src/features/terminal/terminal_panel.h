#pragma once
// The panel of the terminal tabs: a strip of chips with buttons for a new terminal and for hiding
// the panel, and the active tab's screen below. Its host gives it the folder new shells start in,
// the hide action, a resolver from a word of terminal text to a file path, and an opener for such a
// path: with Ctrl held, a path on the screen becomes a link.

#include <QHash>
#include <QKeySequence>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/terminal/terminal_tabs_controller.h"

class QHBoxLayout;

namespace pelto {

class IconButton;
class TerminalView;

class TerminalPanel : public QWidget {
    Q_OBJECT
public:
    // Word and base folder to the file it names; may touch the file system, so it runs off the UI
    // thread and must own everything it uses.
    using LinkResolver = std::function<std::optional<QString>(const QString &word, const QString &base)>;

    explicit TerminalPanel(TerminalTabsController &tabs, QWidget *parent = nullptr);
    ~TerminalPanel() override;

    void setFolder(const QString &folder) { folder_ = folder; }
    void setOnHide(std::function<void()> onHide, const QKeySequence &toggleKeys = {});
    void setFileLinks(LinkResolver resolve, std::function<void(const QString &path)> open);

    TerminalView *view() const { return view_; }
    // The word under a view position, a wrapped line joined with the rows it continues on.
    std::optional<QString> linkWordAt(const QPoint &viewPosition) const;
    // The path the pointer rests on while Ctrl is held, once resolved.
    std::optional<QString> hoveredLink() const { return hoveredLink_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void copyOrPaste();
    void updateLink();
    void requestResolve(const QString &word, const QString &base);

    TerminalTabsController &tabs_;
    QString folder_;
    std::function<void()> onHide_;
    QKeySequence toggleKeys_;
    LinkResolver resolve_;
    std::function<void(const QString &)> open_;
    QWidget *strip_;
    QHBoxLayout *stripLayout_;
    IconButton *newButton_;
    IconButton *hideButton_;
    TerminalView *view_;
    std::optional<QPoint> pointer_;
    std::optional<QString> hoveredLink_;
    // Word and base folder to the answer; cleared on every press of Ctrl, so new files are seen.
    QHash<QString, std::optional<QString>> resolved_;
    QSet<QString> resolving_;
};

}  // namespace pelto
