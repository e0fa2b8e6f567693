#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion with a fixed dark palette.
class DarkStyle : public QProxyStyle
{
    Q_OBJECT

public:
    DarkStyle();
    ~DarkStyle() override;

    void polish(QPalette &palette) override;
    void polish(QApplication *app) override;
    using QProxyStyle::polish;
};
