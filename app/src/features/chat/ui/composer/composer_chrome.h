#pragma once
// The small views only the composer uses: the pill chip of its bottom line, the token in front of
// a shell command or note, the worktree checkbox and chip, and the entrance an attachment plays
// when it first shows.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;

namespace pelto {

class FadeScaleEffect;

// A pill 32 high: icon, optional label cut with an ellipsis, optional trailing icon.
class ComposerChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        char16_t icon = 0;
        bool active = false;
        std::optional<QString> label;
        std::optional<QString> semanticLabel;
        bool outlined = false;
        bool filled = false;
        char16_t trailingIcon = 0;  // 0: none
        std::optional<QColor> tint;
    };

    explicit ComposerChip(Look look, QWidget *parent = nullptr);
    void setLook(Look look);
    const Look &look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor ink() const;

    Look look_;
    bool hovered_ = false;
};

class ComposerPrefixToken : public QWidget {
    Q_OBJECT
public:
    ComposerPrefixToken(char16_t icon, QString label, std::optional<QColor> colour, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour() const;

    char16_t icon_;
    QString label_;
    std::optional<QColor> colour_;
};

// "Worktree" with a compact checkbox; a click anywhere on the pill flips it.
class WorktreeCheckbox : public QWidget {
    Q_OBJECT
public:
    explicit WorktreeCheckbox(bool value, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return value_; }

signals:
    void changed(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    bool value_;
    QCheckBox *box_;
    QLabel *label_;
};

// The selected chat's worktree: its branch on a filled chip; the tooltip says where it works.
ComposerChip *makeWorktreeChip(const std::optional<QString> &branch, const std::optional<QString> &path,
                               QWidget *parent = nullptr);

// Plays once when first shown: fades in, slides up from 0.6 of its height below and grows from
// 85 %; under reduced motion only the fade.
class ComposerEntrance : public QWidget {
    Q_OBJECT
public:
    explicit ComposerEntrance(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *child_;
    FadeScaleEffect *effect_;
    qreal rise_ = 0;  // share of the height the child is drawn below its place
    bool played_ = false;
};

}  // namespace pelto
