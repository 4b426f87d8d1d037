#pragma once
// The quiet line under the composer's box: its chips, then a note and the keys that matter at the
// moment. Also the list of the box's keys for the shortcut overview, the key labels the composer's
// texts share, and the entrance of a page that covers the window.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVariantAnimation;

namespace pelto {

class FadeScaleEffect;

struct KeyHint {
    QString key;
    QString description;

    bool operator==(const KeyHint &) const = default;
};

QString commandEnterKeyLabel();
QString enterKeyLabel(bool shift = false);
QString stashKeyLabel();
QString historySearchKeyLabel();
// The eleven keys of the box, in the app's language, for the shortcut overview.
std::vector<KeyHint> composerKeyList();

// One line of hints in small text: the note, then the hints separated by middle dots, cut with an
// ellipsis at the end and never wrapped.
class KeyHintLine : public QWidget {
    Q_OBJECT
public:
    explicit KeyHintLine(QWidget *parent = nullptr);
    void setHints(std::vector<KeyHint> hints, std::optional<QString> note = std::nullopt);
    const std::vector<KeyHint> &hints() const { return hints_; }
    const std::optional<QString> &note() const { return note_; }
    // Short lines sit at the end of the width instead of its start.
    void setAlignEnd(bool end);
    // The line as it reads, without the cut.
    QString plainText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<KeyHint> hints_;
    std::optional<QString> note_;
    bool alignEnd_ = false;
};

class ComposerHints : public QWidget {
    Q_OBJECT
public:
    explicit ComposerHints(QWidget *parent = nullptr);
    // `leading` widgets are reparented into the line; the ones given before are deleted.
    void set(std::vector<KeyHint> hints, bool active, std::optional<QString> note, bool keepHeight,
             std::vector<QWidget *> leading);
    void setLeading(std::vector<QWidget *> leading);
    void setHints(std::vector<KeyHint> hints, bool active, std::optional<QString> note, bool keepHeight);
    KeyHintLine *line() const { return line_; }
    // 1 while active, 0.6 otherwise; moves there over 160 ms.
    qreal lineOpacity() const { return opacity_; }

private:
    void setOpacityTarget(qreal target);

    QHBoxLayout *row_;
    QWidget *leadingBox_;
    QHBoxLayout *leadingRow_;
    KeyHintLine *line_;
    std::vector<QWidget *> leading_;
    bool keepHeight_ = true;
    bool empty_ = true;
    qreal opacity_ = 0.6;
    qreal target_ = -1;
    QVariantAnimation *fade_;
};

// The heading "In the message box" and one row per key: its description, then its key in a cap.
class ComposerKeyList : public QWidget {
    Q_OBJECT
public:
    explicit ComposerKeyList(QWidget *parent = nullptr);
};

// Wraps a page that covers the window: on first showing it fades in while growing from 98 %.
class FullPageIn : public QWidget {
    Q_OBJECT
public:
    explicit FullPageIn(QWidget *child, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    FadeScaleEffect *effect_;
    bool played_ = false;
};

}  // namespace pelto
