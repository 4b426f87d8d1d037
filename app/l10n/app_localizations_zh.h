#pragma once

#include "app_localizations.h"

namespace pelto {

class AppLocalizationsZh : public AppLocalizations {
public:
    bool isChinese() const override { return true; }
    QString close() const override { return QStringLiteral("關閉"); }
    QString cancel() const override { return QStringLiteral("取消"); }
    QString usageTokensSuffix() const override { return QStringLiteral(" 個 token"); }
    QString usageInput() const override { return QStringLiteral("輸入："); }
    QString usageOutput() const override { return QStringLiteral(" · 輸出："); }
    QString usageCacheRead() const override { return QStringLiteral("從提示快取讀取："); }
    QString usageEstimated() const override { return QStringLiteral("依牌價估算；可在「設定 › 模型」調整。"); }
    QString usageUnpriced() const override { return QStringLiteral("部分回覆的模型沒有價格，未計入費用。"); }
    QString usageModel() const override { return QStringLiteral("模型："); }
    QString viewFullScreen() const override { return QStringLiteral("全螢幕檢視"); }
    QString imageCouldNotBeShown() const override { return QStringLiteral("無法顯示圖片"); }
    QString zoomOut() const override { return QStringLiteral("縮小"); }
    QString zoomIn() const override { return QStringLiteral("放大"); }
    QString fitToWindow() const override { return QStringLiteral("符合視窗"); }
    QString saveImage() const override { return QStringLiteral("儲存圖片"); }
    QString savedTheImage() const override { return QStringLiteral("已儲存圖片"); }
    QString previousImage() const override { return QStringLiteral("上一張"); }
    QString nextImage() const override { return QStringLiteral("下一張"); }
    QString imagePosition(int number, int count) const override {
        return QStringLiteral("第 %1 張，共 %2 張").arg(number).arg(count);
    }
    QString conversationStoreBusy(const QString &folder) const override {
        return QStringLiteral("另一個 Pelto 正在儲存 %1 裡的對話，所以這裡不會儲存對它們的任何變更。").arg(folder);
    }
};

}  // namespace pelto
