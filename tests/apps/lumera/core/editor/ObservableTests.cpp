/*
 * Checks how property changes are gathered in a batch and reported when the action ends, and how a
 * document binding on such a batch merges its changes into one signal. Props supplies a batch with
 * three properties and Log records the order in which their handlers run. Changes made by handlers
 * are settled before the batch reports that it is done.
 */
#include "editor/ChangeBatch.h"
#include "editor/DocumentBinding.h"
#include "editor/Observable.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Three properties of one batch, declared in this order.
struct Props {
    // The order of members matters: the registration needs the batch, and it must be open while a,
    // b and c are constructed. The constructor body closes it once they exist.
    ChangeBatch batch;
    ChangeBatch::Registration registration{batch};
    Observable<int> a{0};
    Observable<QString> b;
    Observable<int> c{0};
    Props() { registration.finish(); }
};

struct Log {
    QObject context;
    QStringList seen;
    // The handler is tied to the log's own context object, so it stops running once the log is
    // gone.
    void watch(ChangeBatch::Entry& e, const QString& name) {
        e.onChange(&context, [this, name] { seen << name; });
    }
};

TEST(ObservableLayer, NotifiesAfterTheActionOncePerChangedPropertyInDeclarationOrder) {
    Props p;
    Log log;
    log.watch(p.c, "c");
    log.watch(p.a, "a");
    log.watch(p.b, "b");
    {
        ChangeBatch::Action action(p.batch);
        p.c = 1;
        p.a = 5;
        p.a = 6;
        p.b = QStringLiteral("x");
        p.b = QString(); // back to what handlers last saw: no change
        EXPECT_TRUE(log.seen.isEmpty());
    }
    // Neither the order of watching nor the order of writing counts: c came first in both, yet a
    // is reported before it, and once for its two writes.
    EXPECT_EQ(log.seen, QStringList({"a", "c"}));

    log.seen.clear();
    p.a = 6; // unchanged
    EXPECT_TRUE(log.seen.isEmpty());
    p.a = 7; // outside an action: its own action
    EXPECT_EQ(log.seen, QStringList({"a"}));
}

TEST(ObservableLayer, ChangesMadeByHandlersSettleInTheSamePass) {
    Props p;
    Log log;
    int settled = 0;
    p.batch.setSettledHandler([&] { ++settled; });
    // c follows a; b follows c; a later property changing an earlier one too.
    p.a.onChange(&log.context, [&] { p.c = p.a() * 10; });
    p.c.onChange(&log.context, [&] { p.b = QString::number(p.c()); });
    p.b.onChange(&log.context, [&] { p.a = qMin(p.a(), 3); });
    log.watch(p.a, "a");
    log.watch(p.b, "b");
    log.watch(p.c, "c");
    {
        ChangeBatch::Action action(p.batch);
        // a = 4 makes c 40, b "40" and, through qMin, a 3. The second turn makes c 30 and b "30";
        // a stays 3, so nothing is left to report.
        p.a = 4;
    }
    EXPECT_EQ(p.c(), 30);
    EXPECT_EQ(p.b(), QStringLiteral("30"));
    EXPECT_EQ(p.a(), 3);
    EXPECT_EQ(log.seen, QStringList({"a", "c", "b", "a", "c", "b"}));
    EXPECT_EQ(settled, 1);
}

TEST(ObservableLayer, HandlersOfADestroyedContextNoLongerRun) {
    Props p;
    int runs = 0;
    {
        QObject context;
        p.a.onChange(&context, [&] { ++runs; });
        p.a = 1;
    }
    p.a = 2;
    EXPECT_EQ(runs, 1);
}

TEST(DocumentBinding, OneNotificationPerActionThatSaysWhatChanged) {
    ChangeBatch batch;
    DocumentBinding binding;
    binding.attach(&batch);
    QList<DocumentChange> seen;
    QObject::connect(&binding, &DocumentBinding::changed, [&](const DocumentChange& c) { seen << c; });
    const QUuid id = binding.document().sheets[0].id;
    {
        ChangeBatch::Action action(batch);
        binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(1, 1)->setValue("x"); },
                       DocumentChange::cellRange(id, QRect(1, 1, 1, 1)));
        binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(3, 2)->setValue("y"); },
                       DocumentChange::cellRange(id, QRect(2, 3, 1, 1)));
        EXPECT_TRUE(seen.isEmpty());
    }
    ASSERT_EQ(seen.size(), 1);
    // QRect takes column, row, width and height. The cells at column 1, row 1 and column 2, row 3
    // merge into their bounding box, two columns wide and three rows high.
    EXPECT_EQ(seen[0], DocumentChange::cellRange(id, QRect(1, 1, 2, 3)));
    // The generation counts both edits, although they shared one notification.
    EXPECT_EQ(binding.editGeneration(), 2u);

    // A change that is no edit leaves the document unmodified.
    binding.modify([](LumeraDocument& d) { d.sheets[0].cellPtr(0, 0)->setComputedValue("1"); },
                   DocumentChange::sheet(id).notEdited());
    EXPECT_EQ(binding.editGeneration(), 2u);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen[1].edited);
}

} // namespace
