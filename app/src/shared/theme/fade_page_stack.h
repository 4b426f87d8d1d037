#pragma once

#include <QPixmap>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

namespace pelto {

// A stack of pages that changes with the app's page transition: the covered page fades out over the
// first 30 % of the transition (ease-in), the window shows `surface` between the two, and the new
// page fades in over the rest (ease-out). Under reduce motion pages change at once.
class FadePageStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 300;

    explicit FadePageStack(QWidget *parent = nullptr, int durationMs = kDefaultDurationMs);

    // Shows `page` over the current one; the stack owns it.
    void push(QWidget *page);
    // Removes the top page and shows the one below it again; the removed page is deleted.
    void pop();
    QWidget *currentPage() const;
    int depth() const;
    bool transitioning() const;

    // Opacity of the page going away and of the page arriving, at transition progress t (0 … 1).
    static qreal outgoingOpacity(qreal t);
    static qreal incomingOpacity(qreal t);

private:
    class Curtain;
    void transition(QWidget *from, QWidget *to, QWidget *removeAfter);

    QStackedLayout *pages_;
    Curtain *curtain_;
    QVariantAnimation *progress_;
    int durationMs_;
};

}  // namespace pelto
