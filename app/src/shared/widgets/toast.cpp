#include "shared/widgets/toast.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/window_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace pelto {

namespace {

constexpr int kBottomMargin = 24;
constexpr int kMaxWidth = 560;

class Toast : public QWidget {
public:
    Toast(QWidget *host, const QString &message, const ToastOptions &options) : QWidget(host) {
        setObjectName(QStringLiteral("toast"));
        setAttribute(Qt::WA_StyledBackground, false);
        const ThemeData &theme = AppTheme::current();
        const AppColorScheme &s = theme.scheme();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16 + kShadow, 10 + kShadow, (options.actionLabel.isEmpty() ? 16 : 6) + kShadow,
                                10 + kShadow);
        row->setSpacing(12);
        label_ = new QLabel(message, this);
        label_->setWordWrap(true);
        label_->setFont(theme.text(TextRole::bodyMedium).font);
        label_->setStyleSheet(QStringLiteral("color: %1;").arg(s.onInverseSurface.name()));
        row->addWidget(label_, 1);
        if (!options.actionLabel.isEmpty() && options.onAction) {
            auto *action = new QPushButton(options.actionLabel, this);
            action->setProperty("variant", QStringLiteral("text"));
            action->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }"
                                                 "QPushButton:hover { background: rgba(255,255,255,%2); }")
                                      .arg(s.inversePrimary.name())
                                      .arg(s.dark ? 10 : 24));
            action->setCursor(Qt::PointingHandCursor);
            const auto run = options.onAction;
            connect(action, &QPushButton::clicked, this, [this, run] {
                run();
                deleteLater();
            });
            row->addWidget(action);
            if (options.undo) {
                auto *undo = new QShortcut(QKeySequence::Undo, host, nullptr, nullptr, Qt::WindowShortcut);
                undo->setParent(this);
                connect(undo, &QShortcut::activated, this, [this, run] {
                    run();
                    deleteLater();
                });
            }
        }
        host->installEventFilter(this);
        QTimer::singleShot(options.duration, this, [this] {
            setObjectName(QString());
            hide();
            deleteLater();
        });
        place();
        show();
        raise();
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        if (watched == parentWidget() && event->type() == QEvent::ChildAdded)
            raise();
        return QWidget::eventFilter(watched, event);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const AppColorScheme &s = AppTheme::current().scheme();
        const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        AppTheme::paintRaisedShadow(p, card, 10, s, true);
        AppTheme::paintContinuous(p, card, 10, s.inverseSurface);
    }

private:
    static constexpr int kShadow = 24;

    void place() {
        QWidget *host = parentWidget();
        const int available = std::max(120, host->width() - 48);
        const int width = std::min(kMaxWidth + 2 * kShadow, available + 2 * kShadow);
        layout()->activate();
        const int natural = std::min(width, sizeHint().width());
        const int w = std::max(natural, std::min(width, 280));
        const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
        setGeometry((host->width() - w) / 2, host->height() - kBottomMargin - h + kShadow, w, h);
    }

    QLabel *label_;
};

}  // namespace

QWidget *currentToast(QWidget *context) {
    QWidget *host = WindowOverlay::hostOf(context);
    if (!host)
        return nullptr;
    // A replaced toast loses its name at once, so only the one on screen answers.
    return host->findChild<QWidget *>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
}

void showToast(QWidget *context, const QString &message, const ToastOptions &options) {
    QWidget *host = WindowOverlay::hostOf(context);
    if (!host)
        return;
    for (QWidget *old : host->findChildren<QWidget *>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    new Toast(host, message, options);
}

}  // namespace pelto
