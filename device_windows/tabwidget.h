// SPDX-License-Identifier: GPL-3.0-or-later
// Tab widget whose titles stay horizontal when the tabs sit on the West (or
// East) side: the RVA and RVB device windows use it for their page list.
#pragma once

#include <QTabBar>
#include <QTabWidget>

// Draws each tab's shape with the style and its title horizontally, centred in
// the tab; vertical tabs get the base size hint turned on its side, so they are
// wide enough for a horizontal title.
class HorizontalTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
};

// A QTabWidget with a HorizontalTabBar; nothing else differs.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent = nullptr);
};
