// A command whose recalculation runs long shows that it is working: a busy
// cursor and a count in the status bar, painted while it works; what waits
// (timers, changes) runs after it.
#include "app/CalculationBusy.h"
#include "formatkit/OOXMLArchive.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "GridWindowDriver.h"
#include "grid/GridPalette.h"
#include "grid/GridView.h"
#include "support/QtPrinters.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// The window recalculates its workbook once after its first frame: done
// before a test watches a recalculation of its own.
void settleOpening(DocumentWindow& window) {
    window.repaint();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Presses Escape, from the queue as a key comes, the first time the status
// bar's mode is painted showing the recalculation.
struct EscapeOnce : QObject {
    QLabel* mode = nullptr;
    bool pressed = false;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == mode && e->type() == QEvent::Paint && !pressed &&
            mode->text().startsWith(QStringLiteral("Recalculating"))) {
            pressed = true;
            QWidget* focus = QApplication::focusWidget();
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        }
        return false;
    }
};

// Records what the status bar's mode showed each time it was painted, and
// whether the cursor was busy then.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    struct Seen {
        QString text;
        bool busyCursor = false;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_label && event->type() == QEvent::Paint) {
            const QCursor* cursor = QApplication::overrideCursor();
            seen.push_back({m_label->text(), cursor && cursor->shape() == Qt::WaitCursor});
        }
        return false;
    }

private:
    QLabel* m_label;
};

} // namespace

TEST(CalculationBusyWindow, ALongRecalculationShowsItIsWorkingAndPaints) {
    // A chain of 3,000 formulas down column A: typing A1 recomputes each.
    constexpr int kChain = 3000;
    Sheet sheet(QStringLiteral("S"), kChain, 3);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    for (int r = 1; r < kChain; ++r)
        sheet.cellPtr(r, 0)->setFormula(QStringLiteral("A%1+1").arg(r));
    // Computed as a file opens.
    LumeraDocument doc({sheet});
    WorkbookRecalc::recalculateAll(doc);
    GridWindowDriver w(std::move(doc));
    ASSERT_EQ(w.shown(0, kChain - 1), QString::number(kChain));
    // Shown from the first step on, painted at every report.
    w.window.calculationBusy()->setTiming(0, 0);
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_TRUE(mode);
    PaintWatch watch(mode);
    // A timer due while the recalculation works fires after it.
    bool firedWhileBusy = false, fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        fired = true;
        firedWhileBusy = w.window.calculationBusy()->isShowing();
    });

    w.click(0, 0);
    timer.start(0);
    for (QChar c : QStringLiteral("5"))
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    w.key(Qt::Key_Return);

    EXPECT_EQ(w.shown(0, kChain - 1), QString::number(kChain + 4));
    const auto working = std::find_if(watch.seen.begin(), watch.seen.end(), [](const PaintWatch::Seen& s) {
        return s.text.startsWith(QStringLiteral("Recalculating…")) && s.text.endsWith(QStringLiteral("formulas"));
    });
    ASSERT_NE(working, watch.seen.end()) << "the status bar was not painted while the recalculation worked";
    EXPECT_TRUE(working->busyCursor);
    // Over: the cursor and the status bar are as before.
    EXPECT_FALSE(w.window.calculationBusy()->isShowing());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(mode->text(), QStringLiteral("Ready"));
    QApplication::processEvents();
    EXPECT_TRUE(fired);
    EXPECT_FALSE(firedWhileBusy);
}

// While the window paints between steps, no other change of the document
// begins; once the recalculation is over, changes are made as ever.
TEST(CalculationBusyWindow, NoChangeBeginsWhileTheWindowPaints) {
    constexpr int kChain = 1000;
    Sheet sheet(QStringLiteral("S"), kChain, 3);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    for (int r = 1; r < kChain; ++r)
        sheet.cellPtr(r, 0)->setFormula(QStringLiteral("A%1+1").arg(r));
    GridWindowDriver w(LumeraDocument({sheet}));
    w.window.calculationBusy()->setTiming(0, 0);
    // A change posted for later, as a paint asks for a row to grow: it comes
    // while the recalculation paints, and is refused then.
    bool posted = false;
    int changesMadeWhileBusy = 0;
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_TRUE(mode);
    struct Poster : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } poster;
    poster.onPaint = [&] {
        if (posted || !w.window.calculationBusy()->isShowing())
            return;
        posted = true;
        QMetaObject::invokeMethod(
            &w.window,
            [&] {
                const quint64 before = w.editor().binding().revision();
                w.editor().binding().modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 2)->setValue(QStringLiteral("x")); });
                if (w.editor().binding().revision() != before)
                    ++changesMadeWhileBusy;
            },
            Qt::QueuedConnection);
    };
    mode->installEventFilter(&poster);
    w.type(0, 0, QStringLiteral("2"));
    EXPECT_TRUE(posted);
    EXPECT_EQ(changesMadeWhileBusy, 0);
    EXPECT_TRUE(w.sheet().cellAt(0, 2).isEmpty());
    EXPECT_EQ(w.shown(0, kChain - 1), QString::number(kChain + 1));
    // After it, the same change is made.
    w.editor().binding().modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 2)->setValue(QStringLiteral("x")); });
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("x"));
}

// A formula asking hours of work stops on Escape, pressed while the window
// shows the recalculation: it and what reads it keep the values they showed,
// the status bar counts them and names F9, a value typed after it is
// calculated at once, a save asks other programs to calculate on open, and a
// value typed over the long formula calculates what it left.
TEST(CalculationBusyWindow, EscapeStopsALongFormulaAndTheWorkbookGoesOn) {
    Sheet sheet(QStringLiteral("S"), 20, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("=A1*2"));
    sheet.cellPtr(0, 2)->setValue(QStringLiteral("=B1+1"));
    LumeraDocument doc({sheet});
    WorkbookRecalc::recalculateAll(doc);
    GridWindowDriver w(std::move(doc));
    settleOpening(w.window);
    w.window.calculationBusy()->setTiming(0, 0);
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    auto* left = w.window.findChild<QLabel*>(QStringLiteral("notCalculatedLabel"));
    ASSERT_TRUE(mode && left);
    // Escape comes once the window shows the work, from the queue as a key does.
    EscapeOnce presser;
    presser.mode = mode;
    mode->installEventFilter(&presser);

    w.type(1, 0,
           QStringLiteral("=SUM(MAKEARRAY(100,100,LAMBDA(r,c,SUM(MAKEARRAY(100,100,LAMBDA(i,j,"
                          "SUM(MAKEARRAY(100,100,LAMBDA(x,y,x+y)))))))))"));
    EXPECT_TRUE(presser.pressed);
    EXPECT_FALSE(w.window.calculationBusy()->isShowing());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("3")) << "what reads it keeps its value";
    EXPECT_TRUE(left->isVisibleTo(&w.window));
    EXPECT_EQ(left->text(), QStringLiteral("2 formulas not calculated: F9 calculates them"));

    w.type(0, 5, QStringLiteral("=A1+6"));
    EXPECT_EQ(w.shown(0, 5), QStringLiteral("7"));
    EXPECT_EQ(left->text(), QStringLiteral("2 formulas not calculated: F9 calculates them"));

    const Result<QByteArray> saved = DocumentIO::save(w.doc(), DocumentType::Xlsx);
    ASSERT_TRUE(saved);
    const auto archive = OOXMLArchive::fromData(saved.value());
    ASSERT_TRUE(archive);
    const auto workbook = archive.value()->readPart(QStringLiteral("xl/workbook.xml"));
    ASSERT_TRUE(workbook);
    EXPECT_TRUE(workbook.value().contains("<calcPr fullCalcOnLoad=\"1\"/>"));

    w.type(1, 0, QStringLiteral("5"));
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("6"));
    EXPECT_FALSE(left->isVisibleTo(&w.window));
    const Result<QByteArray> again = DocumentIO::save(w.doc(), DocumentType::Xlsx);
    ASSERT_TRUE(again);
    EXPECT_FALSE(OOXMLArchive::fromData(again.value()).value()->readPart(QStringLiteral("xl/workbook.xml")).value().contains("calcPr"));
}

namespace {

// Whether the corner of a cell as the grid shows it wears the accent colour
// of the not-calculated mark.
bool marked(GridWindowDriver& w, int col, int row) {
    const QImage shown = w.grid()->viewport()->grab().toImage();
    const QColor accent = GridPalette::forWidget(w.grid(), w.grid()->record().gridLineColorHex).accent;
    const QPoint corner =
        w.grid()->viewportRect(col, row, w.grid()->geometry().cellRect(col, row)).topLeft().toPoint() + QPoint(2, 2);
    return shown.pixelColor(corner) == accent;
}

} // namespace

// The formulas a stop left wear a mark in the grid, in their corner, which
// goes once they are calculated: by a command changing what they read, or by
// F9. Cells calculated wear none.
TEST(CalculationBusyWindow, CellsAStopLeftAreMarkedUntilTheyAreCalculated) {
    Sheet sheet(QStringLiteral("S"), 20, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("100"));
    sheet.cellPtr(0, 2)->setValue(QStringLiteral("=B1+1"));
    sheet.cellPtr(1, 2)->setValue(QStringLiteral("=A1+1"));
    sheet.cellPtr(0, 3)->setValue(QStringLiteral("=SEQUENCE(3)+B1"));
    LumeraDocument doc({sheet});
    WorkbookRecalc::recalculateAll(doc);
    GridWindowDriver w(std::move(doc));
    settleOpening(w.window);
    w.window.calculationBusy()->setTiming(0, 0);
    EscapeOnce escape;
    escape.mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_TRUE(escape.mode);
    escape.mode->installEventFilter(&escape);
    // Hours of work while A1 is 100; none once it is 1.
    w.type(1, 0,
           QStringLiteral("=SUM(MAKEARRAY(A1,A1,LAMBDA(r,c,SUM(MAKEARRAY(A1,A1,LAMBDA(i,j,"
                          "SUM(MAKEARRAY(A1,A1,LAMBDA(x,y,x+y)))))))))"));
    ASSERT_TRUE(escape.pressed);
    ASSERT_EQ(w.editor().context().calculators.notCalculatedCount(), 3);
    EXPECT_TRUE(marked(w, 1, 0)) << "the long formula";
    EXPECT_TRUE(marked(w, 2, 0)) << "what reads it";
    EXPECT_TRUE(marked(w, 3, 0)) << "an array reading it";
    EXPECT_TRUE(marked(w, 3, 2)) << "what that array spilled";
    EXPECT_FALSE(marked(w, 2, 1)) << "calculated";
    EXPECT_FALSE(marked(w, 0, 0)) << "a value";

    // A command that changes what they read calculates them.
    w.type(0, 0, QStringLiteral("1"));
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("3"));
    EXPECT_FALSE(marked(w, 1, 0));
    EXPECT_FALSE(marked(w, 2, 0));
    EXPECT_FALSE(marked(w, 3, 2));

    // Stopped again, then F9 once the work is short.
    escape.pressed = false;
    w.type(0, 0, QStringLiteral("100"));
    ASSERT_TRUE(escape.pressed);
    EXPECT_TRUE(marked(w, 1, 0));
    // The work made short behind the calculator's back, as a cell's value
    // read afresh: only F9 calculates the marked formulas then.
    w.editor().binding().modify([](LumeraDocument& d) {
        Cell* a1 = d.sheets[0].cellPtr(0, 0);
        a1->setValue(QStringLiteral("1"));
        a1->setResultFromContent();
    });
    QApplication::processEvents();
    EXPECT_TRUE(marked(w, 1, 0));
    w.key(Qt::Key_F9);
    QApplication::processEvents();
    EXPECT_EQ(w.editor().context().calculators.notCalculatedCount(), 0);
    EXPECT_EQ(w.shown(2, 0), QStringLiteral("3"));
    EXPECT_FALSE(marked(w, 1, 0));
    EXPECT_FALSE(marked(w, 2, 0));
}

// While formulas are evaluated on every core the window shows the count and
// Stop but the grid does not read cells being written: it keeps the picture
// it last painted, even where it was asked to paint, and paints it once the
// workbook is whole.
TEST(CalculationBusyWindow, TheGridKeepsItsPictureWhileFormulasRunOnEveryCore) {
    constexpr int kFormulas = 600; // a level evaluated on every core
    Sheet sheet(QStringLiteral("S"), kFormulas + 2, 3);
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("1"));
    for (int r = 0; r < kFormulas; ++r)
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("=SUM(MAKEARRAY(60,60,LAMBDA(r,c,r*c+$B$1)))"));
    LumeraDocument doc({sheet});
    WorkbookRecalc::recalculateAll(doc);
    GridWindowDriver w(std::move(doc));
    settleOpening(w.window);
    w.window.calculationBusy()->setTiming(0, 0);
    int asideMoments = 0, paintedAside = 0;
    w.grid()->setUnderlay([&](QPainter&, const QRegion&) { paintedAside += w.window.calculationBusy()->isAside(); });
    struct Watch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_TRUE(mode);
    // Every time the count is painted the grid is asked to paint too.
    watch.onPaint = [&] {
        if (!w.window.calculationBusy()->isShowing())
            return;
        asideMoments += w.window.calculationBusy()->isAside();
        w.grid()->viewport()->update();
    };
    mode->installEventFilter(&watch);
    w.type(1, 0, QStringLiteral("2"));
    EXPECT_GT(asideMoments, 1);
    EXPECT_EQ(paintedAside, 0);
    EXPECT_EQ(w.shown(0, kFormulas - 1), QStringLiteral("3356100"));
    EXPECT_FALSE(w.grid()->isPaintHeld());
}

// The Stop beside the count ends the recalculation as Escape does: a click
// on it, while the window shows the work, leaves the long formula not
// calculated and the window ready.
TEST(CalculationBusyWindow, TheStopButtonEndsALongRecalculation) {
    Sheet sheet(QStringLiteral("S"), 20, 4);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("1"));
    LumeraDocument doc({sheet});
    GridWindowDriver w(std::move(doc));
    settleOpening(w.window);
    w.window.calculationBusy()->setTiming(0, 0);
    auto* stop = w.window.findChild<QToolButton*>(QStringLiteral("stopCalculationButton"));
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    ASSERT_TRUE(stop && mode);
    struct Clicker : QObject {
        QLabel* mode = nullptr;
        QToolButton* stop = nullptr;
        bool clicked = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (watched == mode && e->type() == QEvent::Paint && !clicked && stop->isVisible()) {
                clicked = true;
                const QPointF at = QRectF(stop->rect()).center();
                for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                    QCoreApplication::postEvent(stop, new QMouseEvent(type, at, stop->mapToGlobal(at), Qt::LeftButton,
                                                                      type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                       : Qt::NoButton,
                                                                      Qt::NoModifier));
            }
            return false;
        }
    } clicker;
    clicker.mode = mode;
    clicker.stop = stop;
    mode->installEventFilter(&clicker);
    w.type(1, 0,
           QStringLiteral("=SUM(MAKEARRAY(100,100,LAMBDA(r,c,SUM(MAKEARRAY(100,100,LAMBDA(i,j,"
                          "SUM(MAKEARRAY(100,100,LAMBDA(x,y,x+y)))))))))"));
    EXPECT_TRUE(clicker.clicked);
    EXPECT_FALSE(w.window.calculationBusy()->isShowing());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(w.editor().context().calculators.notCalculatedCount(), 1);
}

// While formulas are evaluated on every core the count grows with the
// formulas computed; Escape then keeps what they computed: only the formulas
// left showing their former values are counted, and only they wear the mark.
TEST(CalculationBusyWindow, EscapeWhileFormulasRunOnEveryCoreLeavesOnlyWhatItDidNotReach) {
    constexpr int kFormulas = 600; // a level evaluated on every core
    Sheet sheet(QStringLiteral("S"), kFormulas + 2, 3);
    sheet.cellPtr(0, 1)->setValue(QStringLiteral("1"));
    for (int r = 0; r < kFormulas; ++r)
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("=SUM(MAKEARRAY(60,60,LAMBDA(r,c,r*c+$B$1)))"));
    LumeraDocument doc({sheet});
    WorkbookRecalc::recalculateAll(doc);
    GridWindowDriver w(std::move(doc));
    settleOpening(w.window);
    w.window.calculationBusy()->setTiming(0, 0);
    auto* mode = w.window.findChild<QLabel*>(QStringLiteral("modeLabel"));
    auto* left = w.window.findChild<QLabel*>(QStringLiteral("notCalculatedLabel"));
    ASSERT_TRUE(mode && left);
    // Escape comes, from the queue as a key does, once the count painted
    // while the formulas run shows some computed.
    struct EscapeOnCount : QObject {
        GridWindowDriver* w = nullptr;
        QLabel* mode = nullptr;
        qint64 shownAside = 0;
        bool pressed = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (watched != mode || e->type() != QEvent::Paint || pressed || !w->window.calculationBusy()->isAside())
                return false;
            shownAside = QString(mode->text()).remove(QRegularExpression(QStringLiteral("\\D"))).toLongLong();
            if (shownAside > 0) {
                pressed = true;
                QWidget* focus = QApplication::focusWidget();
                QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            }
            return false;
        }
    } presser;
    presser.w = &w;
    presser.mode = mode;
    mode->installEventFilter(&presser);
    w.type(1, 0, QStringLiteral("2"));
    ASSERT_TRUE(presser.pressed) << "the count grew while the formulas ran";
    EXPECT_FALSE(w.window.calculationBusy()->isShowing());

    int former = 0;
    for (int r = 0; r < kFormulas; ++r) {
        const QString shown = w.shown(0, r);
        ASSERT_TRUE(shown == "3352500" || shown == "3356100") << r << ": " << shown.toStdString();
        former += shown == "3352500";
    }
    EXPECT_LT(former, kFormulas);
    EXPECT_EQ(w.editor().context().calculators.notCalculatedCount(), former);
    EXPECT_EQ(left->text(), former == 1 ? QStringLiteral("1 formula not calculated: F9 calculates it")
                                        : QStringLiteral("%1 formulas not calculated: F9 calculates them").arg(former));
    // The first cells, computed before the stop, wear no mark.
    EXPECT_EQ(w.shown(0, 0), "3356100");
    EXPECT_FALSE(marked(w, 0, 0));
}
