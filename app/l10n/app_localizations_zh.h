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
    QString sandboxNetworkNote() const override {
        return QStringLiteral(
            "用於安裝套件和從遠端擷取。開啟後，沙箱中的指令也能連到這台電腦上執行的服務，"
            "例如本機伺服器、資料庫和桌面本身的服務。");
    }
};

}  // namespace pelto
