// The SQL command window's layout: the text on top, below it either the
// wizard panel or the error pane behind the splitter bar, and the buttons on
// the status bar's band. Designed in twips, turned into pixels at the
// screen's resolution.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/vb/err.h"
#include "tessary/model/general/screen.h"
#include "tessary/sqlwindow/split.h"

#include "platform/forms/twips.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QScrollBar>
#include <QStatusBar>

namespace tessary {

void frmSqlCommandPrivate::layout() {
    const int menuHeight = menuBar->isHidden() ? 0 : menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, q->width(), menuHeight);
    client->setGeometry(0, menuHeight, q->width(), q->height() - menuHeight);
    const int W = client->width();
    const int H = client->height();

    // The status bar's band carries the buttons.
    const int barHeight =
        std::max(StatusBar1->sizeHint().height(), cmdCancel->sizeHint().height() + 6);
    StatusBar1->setGeometry(0, H - barHeight, W, barHeight);

    const int left = forms::twipsToPixelsX(120);
    const int width = std::max(0, W - 2 * left);
    int top = 0;
    if (!txtVariant->isHidden()) {
        txtVariant->setGeometry(left, 0, width, txtVariant->sizeHint().height());
        top = txtVariant->geometry().bottom() + 1 + 2;
    }

    split1->Min = barHeight;
    split1->Max = H - 2 * barHeight;
    split1->setGeometry(left, split1->y(), width, forms::twipsToPixelsY(90));
    vb::resumeNext([&] { split1->RefreshPosition(); });

    // The text above the bar and a pane below it; the bar comes back at the
    // share it last had with that pane.
    auto shareWithText = [&](QWidget *pane, float &fraction) {
        if (split1->isHidden()) {
            vb::resumeNext([&] { split1->setPosition(fraction); });
            split1->show();
        }
        txtSql->setGeometry(left, top, width, std::max(0, split1->y() - top));
        const int below = split1->y() + split1->height();
        pane->setGeometry(left, below, width, std::max(0, H - barHeight - below));
        vb::resumeNext([&] { fraction = split1->Position(); });
    };
    if (!pic1->isHidden()) {
        if (!txtSql->isHidden()) {
            shareWithText(pic1, fractions[0]);
        } else {
            split1->hide();
            pic1->setGeometry(left, forms::twipsToPixelsY(90), width,
                              std::max(0, H - forms::twipsToPixelsY(180) - barHeight));
        }
        updateScrollRange();
    } else if (!txtError->isHidden()) {
        shareWithText(txtError, fractions[1]);
    } else {
        split1->hide();
        txtSql->setGeometry(left, top, width,
                            std::max(0, H - barHeight - forms::twipsToPixelsY(90) - top));
    }
    split1->raise();

    // The buttons stand on the status bar's band, centred in it.
    const int buttonTop = H - barHeight + (barHeight - cmdCancel->sizeHint().height()) / 2;
    const QSize button = cmdCancel->sizeHint().expandedTo(QSize(forms::twipsToPixelsX(1215), 0));
    cmdCancel->setGeometry(W - 20 - button.width(), buttonTop, button.width(), button.height());
    const int gap = forms::twipsToPixelsX(120);
    // OK reads "Execute Create" in a design: it grows to show its caption.
    const int okWidth = std::max(button.width(), cmdOk->sizeHint().width());
    cmdOk->setGeometry(cmdCancel->x() - gap - okWidth, buttonTop, okWidth, button.height());
    cmdBack->setGeometry(gap, buttonTop, button.width(), button.height());
    cmdNext->setGeometry(cmdBack->x() + button.width() + 4, buttonTop, button.width(),
                         button.height());
    for (QPushButton *b : {cmdOk, cmdCancel, cmdNext, cmdBack})
        b->raise();
    Global::AdjustStatusBar(StatusBar1);
}

// The inputs' panel scrolls when they are higher than it.
void frmSqlCommandPrivate::updateScrollRange() {
    const int inner = pic1->height();
    const int content = int(nextTop) + 2;
    const bool scroll = content > inner;
    VScroll1->setVisible(scroll);
    const int barWidth = scroll ? VScroll1->sizeHint().width() : 0;
    picClient->resize(std::max(0, pic1->width() - barWidth), std::max(content, inner));
    for (QCheckBox *c : chk1)
        c->resize(std::max(0, picClient->width() - 2 * forms::twipsToPixelsX(120)), c->height());
    for (const auto &t : txt1)
        if (t->widget)
            t->widget->resize(std::max(0, picClient->width() - 2 * forms::twipsToPixelsX(120)),
                              t->widget->height());
    VScroll1->setGeometry(pic1->width() - barWidth, 0, barWidth, inner);
    VScroll1->setPageStep(std::max(1, inner));
    VScroll1->setMaximum(scroll ? content - inner : 0);
    if (!scroll)
        picClient->move(0, 0);
}

} // namespace tessary
