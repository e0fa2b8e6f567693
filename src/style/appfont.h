#pragma once

#include <QFont>

// The application's default font: "Microsoft YaHei", 12 points, normal weight. Where that family
// is missing (outside Windows) Noto Sans and Noto Sans CJK stand in for it.
QFont applicationFont();
