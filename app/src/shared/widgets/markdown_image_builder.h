#pragma once

#include "shared/widgets/viewer_image.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace pelto {

// Renders an image reference of a markdown view: given its address, title and alternative text,
// returns the inline view that shows it.
using MarkdownImageRenderer =
    std::function<QWidget *(const QString &address, const QString &title, const QString &alt, QWidget *parent)>;

// The image of a markdown reference, or none when the address names nothing this app shows (another
// scheme, a relative path without base folder, an unreadable data address).
std::optional<ViewerImage> markdownImage(const QString &address, const QString &title, const QString &alt,
                                         const std::optional<QString> &baseFolder);

// The renderer markdown views use; relative addresses resolve against `baseFolder` when given.
MarkdownImageRenderer markdownImageBuilder(std::optional<QString> baseFolder = std::nullopt);

// The inline picture of a markdown image: fitted to the width and at most 420 high, rounded, opening
// the viewer on click; the broken-image box when there is no picture.
class MarkdownImageView : public QWidget {
    Q_OBJECT
public:
    MarkdownImageView(std::optional<ViewerImage> image, const QString &alt, QWidget *parent = nullptr);

    bool broken() const { return broken_; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> load(ViewerImage image);
    void showBroken();

    QString alt_;
    QImage picture_;
    bool broken_ = false;
    QWidget *box_ = nullptr;
};

}  // namespace pelto
