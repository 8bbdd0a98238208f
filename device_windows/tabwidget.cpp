// SPDX-License-Identifier: GPL-3.0-or-later
#include "tabwidget.h"

#include <QStyleOptionTab>
#include <QStylePainter>

void HorizontalTabBar::paintEvent(QPaintEvent * /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionTab option;
    for (int i = 0; i < count(); ++i) {
        initStyleOption(&option, i);
        // Only the tab's shape comes from the style; its label is not drawn here, so the style's
        // rotated West-side title never appears.
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setPen(option.palette.color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                            QPalette::WindowText));
        // The title is drawn centred in the whole tab rectangle, so it stays horizontal whatever
        // side the tabs sit on.
        painter.drawText(tabRect(i), Qt::AlignCenter | Qt::TextDontClip | Qt::TextShowMnemonic, tabText(i));
    }
}

QSize HorizontalTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    // A West tab hinted 30 wide by 90 high becomes 90 by 30, wide enough for a horizontal title.
    if (size.width() < size.height())
        size.transpose();
    return size;
}

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
    setTabBar(new HorizontalTabBar(this));
}
