#pragma once
// Pictures a tool call gave back (screenshots, images read from files), flowing left to right and
// wrapping, each rounded, each opening the full-screen viewer on all of them at its own. Pictures
// decode off the UI thread; until one arrives its place is held, and one that can't be decoded
// shows the broken-image mark.

#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "shared/widgets/painted_element.h"
#include "shared/widgets/viewer_image.h"

namespace pelto {

struct ShownImage {
    QString url;   // a data address
    QString name;  // what the viewer calls it
};

class ToolCallImages : public PaintedElement {
public:
    // `height` is every picture's height; the names are the viewer's.
    ToolCallImages(std::vector<ShownImage> images, int height);
    ~ToolCallImages() override;

    // The images of a card: one 280 high named by the title, several 132 high named "{title} (k/n)".
    static std::unique_ptr<ToolCallImages> ofCall(const QStringList &urls, const QString &title);

    const std::vector<ShownImage> &images() const { return images_; }
    int imageHeight() const { return height_; }
    // Whether each picture has arrived, and whether it could be decoded.
    bool decoded(std::size_t index) const { return entries_[index].done; }
    bool broken(std::size_t index) const { return entries_[index].done && entries_[index].picture.isNull(); }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    struct Entry {
        std::optional<ViewerImage> image;
        QImage picture;
        bool done = false;
        QRect rect;
    };
    int indexAt(QPoint point) const;
    QList<ViewerImage> viewerImages() const;
    void decodeAll();

    std::vector<ShownImage> images_;
    std::vector<Entry> entries_;
    int height_;
    int width_ = -1;
    int layoutHeight_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
    std::shared_ptr<ToolCallImages *> alive_;
};

}  // namespace pelto
