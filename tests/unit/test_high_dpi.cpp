// At a device pixel ratio of 2 the pictures of the toolbar, the menu and the window are drawn
// for the screen's pixels, not blown up from 16 by 16: they come from SVG through Qt's icon
// engine (or from the desktop theme, which has its own sizes).
#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "platform/shell/ImageList.h"
#include "tests/support/QuilletForms.h"
#include "tests/support/TestMain.h"

namespace {

constexpr qreal kRatio = 2.0;
const QSize kLogical(16, 16);
// Our plainest picture, the blank page, differs in 3% of its pixels; a blown-up one in none.
constexpr double kMinShare = 0.01;

QImage Drawn(const QIcon& icon, qreal ratio) {
    return icon.pixmap(kLogical, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The share of the 2x picture's pixels that differ from the 1x picture blown up to the same
// size, pixel for pixel. A picture drawn afresh for the finer pixels differs along every edge
// that is not on the coarse grid.
double ShareUnlikeBlownUp(const QIcon& icon) {
    const QImage fine = Drawn(icon, kRatio);
    const QImage coarse =
        Drawn(icon, 1.0).scaled(fine.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differing = 0;
    for (int y = 0; y < fine.height(); ++y) {
        for (int x = 0; x < fine.width(); ++x) {
            if (fine.pixel(x, y) != coarse.pixel(x, y)) ++differing;
        }
    }
    return double(differing) / (fine.width() * fine.height());
}

}  // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir config_;
    std::unique_ptr<QuilletForms> forms_;
    TMainForm* w() { return forms_->main.get(); }

  private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        forms_ = std::make_unique<QuilletForms>();
    }
    void cleanup() { forms_.reset(); }

    // Every picture of the image list is drawn with 32 by 32 pixels for a 16 by 16 place.
    void imageListIsSharpAtTwice() {
        for (int i = 0; i < w()->ImageList1.Count(); ++i) {
            const QIcon icon = w()->ImageList1.Icon(i);
            const QPixmap pixmap = icon.pixmap(kLogical, kRatio);
            QCOMPARE(pixmap.size(), kLogical * kRatio);
            QCOMPARE(pixmap.devicePixelRatio(), kRatio);
            const double share = ShareUnlikeBlownUp(icon);
            QVERIFY2(
                share > kMinShare,
                qPrintable(QStringLiteral("picture %1 looks blown up (%2)").arg(i).arg(share)));
        }
    }

    // The toolbar's buttons and the window show those same sharp pictures.
    void toolbarAndWindowIconsAreSharp() {
        for (QAction* action : w()->ToolBar->actions()) {
            if (action->isSeparator()) continue;
            QVERIFY2(ShareUnlikeBlownUp(action->icon()) > kMinShare,
                     qPrintable(action->objectName()));
        }
        QVERIFY(ShareUnlikeBlownUp(w()->windowIcon()) > kMinShare);
        // The window's icon is scalable: a window list may ask for any size.
        QCOMPARE(w()->windowIcon().pixmap(QSize(256, 256)).size(), QSize(256, 256));
    }

    // The check above can fail: a picture that exists only at 16 by 16 is blown up at 2x.
    void aBitmapOnlyPictureIsCaught() {
        QPixmap small(kLogical);
        small.fill(Qt::transparent);
        {
            QPainter p(&small);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 1.5));
            p.drawEllipse(QRectF(2, 2, 12, 12));
        }
        QCOMPARE(ShareUnlikeBlownUp(QIcon(small)), 0.0);
    }
};

QUILLET_TEST_MAIN(HighDpiTest)
#include "test_high_dpi.moc"
