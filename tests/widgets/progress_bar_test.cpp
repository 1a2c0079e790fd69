/*
 * Checks the progress widget with Qt Test: its defaults, which Min, Max and Value changes it
 * accepts, how it paints the fill and how it repaints after a colour change. Each `_data` slot
 * builds table rows, and the slot of the same name without the suffix fetches those columns by
 * name. The range rows go through both the typed setters and the string property names, and both
 * paths must leave the same state. The painting tests grab the widget into an image and count fill
 * pixels along chosen rows.
 */
#include "widgets/progress_bar.h"

#include <QImage>
#include <QTest>

using lumora::progress;

namespace {

// The transfer window's bar: white behind a blue fill, 152 × 21 pixels.
constexpr QSize kEditorSize{152, 21};
constexpr QColor kWhite{255, 255, 255};
constexpr QColor kTransferBlue{51, 153, 255};

// Sends `n` to the setter named by `property` and returns whether that setter accepted it. Any
// name other than Min or Max reaches setValue.
bool apply(progress &bar, const QByteArray &property, int n)
{
    if (property == "Min")
        return bar.setMin(n);
    if (property == "Max")
        return bar.setMax(n);
    return bar.setValue(n);
}

} // namespace

class ProgressBarTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithItsDefaults();
    void acceptsOnlyValuesInRange_data();
    void acceptsOnlyValuesInRange();
    void paintsFillInProportion_data();
    void paintsFillInProportion();
    void repaintsInNewColours();
};

void ProgressBarTest::startsWithItsDefaults()
{
    progress bar;
    QCOMPARE(bar.min(), 0);
    QCOMPARE(bar.max(), 100);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(bar.backColor(), QColor(0, 128, 0));
    QCOMPARE(bar.fillColor(), QColor(192, 255, 255));
}

void ProgressBarTest::acceptsOnlyValuesInRange_data()
{
    QTest::addColumn<int>("startValue");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");

    // Every row starts from Min 0, Max 100 and the start value.
    QTest::newRow("value 101 over max 100")
        << 40 << QByteArray("Value") << 101 << false << 0 << 100 << 40;
    QTest::newRow("value at max") << 40 << QByteArray("Value") << 100 << true << 0 << 100 << 100;
    QTest::newRow("value at min") << 40 << QByteArray("Value") << 0 << true << 0 << 100 << 0;
    QTest::newRow("value below min") << 40 << QByteArray("Value") << -1 << false << 0 << 100 << 40;
    // In these rows 65534 is the largest Max accepted; 65535 is refused and leaves all three
    // values as they were.
    QTest::newRow("max 65535") << 40 << QByteArray("Max") << 65535 << false << 0 << 100 << 40;
    QTest::newRow("max 65534") << 40 << QByteArray("Max") << 65534 << true << 0 << 65534 << 40;
    QTest::newRow("max equal to min") << 0 << QByteArray("Max") << 0 << false << 0 << 100 << 0;
    QTest::newRow("max below min") << 0 << QByteArray("Max") << -5 << false << 0 << 100 << 0;
    // Lowering Max below the current value is accepted but does not clamp the value, so Value can
    // lie outside the range. The row "value above a lowered max" relies on this.
    QTest::newRow("max below value keeps value")
        << 80 << QByteArray("Max") << 50 << true << 0 << 50 << 80;
    QTest::newRow("min -1") << 40 << QByteArray("Min") << -1 << false << 0 << 100 << 40;
    QTest::newRow("min equal to max") << 40 << QByteArray("Min") << 100 << false << 0 << 100 << 40;
    QTest::newRow("min just below max") << 40 << QByteArray("Min") << 99 << true << 99 << 100 << 40;
    QTest::newRow("min above value keeps value")
        << 10 << QByteArray("Min") << 20 << true << 20 << 100 << 10;
}

void ProgressBarTest::acceptsOnlyValuesInRange()
{
    QFETCH(int, startValue);
    QFETCH(QByteArray, property);
    QFETCH(int, n);
    QFETCH(bool, accepted);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);

    // Through the setters, which tell the caller ...
    progress bar;
    // Every row needs its start value accepted first; rows that start at 0 rely on the default Min
    // of 0.
    QVERIFY(bar.setValue(startValue));
    QCOMPARE(apply(bar, property, n), accepted);
    QCOMPARE(bar.min(), min);
    QCOMPARE(bar.max(), max);
    QCOMPARE(bar.value(), value);

    // ... and through the property names a window definition loads by, which refuse alike.
    progress loaded;
    QVERIFY(loaded.setProperty("Value", startValue));
    // Only the values read back afterwards are compared here, so a refused change must leave them
    // untouched.
    loaded.setProperty(property.constData(), n);
    QCOMPARE(loaded.property("Min").toInt(), min);
    QCOMPARE(loaded.property("Max").toInt(), max);
    QCOMPARE(loaded.property("Value").toInt(), value);
}

void ProgressBarTest::paintsFillInProportion_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("newMax");
    QTest::addColumn<int>("filled");

    // The bar area is 150 pixels wide inside the 1-pixel border.
    QTest::newRow("empty") << 0 << 100 << 0 << 100 << 0;
    // 50/100 of 150 pixels is 75.
    QTest::newRow("half") << 0 << 100 << 50 << 100 << 75;
    // 33/100 × 150 = 49.5, which the widget must round up to 50.
    QTest::newRow("a third, rounded") << 0 << 100 << 33 << 100 << 50;
    // 1/100 × 150 = 1.5 rounds to 2.
    QTest::newRow("one percent") << 0 << 100 << 1 << 100 << 2;
    QTest::newRow("full") << 0 << 100 << 100 << 100 << 150;
    // (250 − 100) / (400 − 100) = 0.5, which gives 75 of 150 pixels.
    QTest::newRow("offset range") << 100 << 400 << 250 << 400 << 75;
    // The value 90 stays above the new Max of 60, and the fill is capped at the full 150 pixels.
    QTest::newRow("value above a lowered max") << 0 << 100 << 90 << 60 << 150;
}

void ProgressBarTest::paintsFillInProportion()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, newMax);
    QFETCH(int, filled);

    progress bar;
    bar.resize(kEditorSize);
    bar.setBackColor(kWhite);
    bar.setFillColor(kTransferBlue);
    // Max is set before Min so that a Min of 100 stays below Max 400. Against the default Max of
    // 100 it would be refused as equal.
    QVERIFY(bar.setMax(max));
    QVERIFY(bar.setMin(min));
    QVERIFY(bar.setValue(value));
    // The new Max is applied after the value so that the value can end up above it.
    QVERIFY(bar.setMax(newMax));
    QCOMPARE(bar.barArea(), QRect(1, 1, 150, 19));

    const QImage image = bar.grab().toImage();
    QCOMPARE(image.size(), kEditorSize);
    // Rows 1, 10 and 19 are the top, middle and bottom of the bar area.
    for (const int row : {1, 10, 19}) {
        int blue = 0;
        for (int x = 1; x <= 150; ++x) {
            const QRgb pixel = image.pixel(x, row);
            // The fill is one run from the left, the rest is background.
            QCOMPARE(pixel, (x <= filled ? kTransferBlue : kWhite).rgb());
            blue += pixel == kTransferBlue.rgb() ? 1 : 0;
        }
        // Counting the blue pixels checks that no pixel past `filled` in the row is blue.
        QCOMPARE(blue, filled);
    }
    // The border is neither colour.
    for (const QPoint border : {QPoint(0, 10), QPoint(151, 10), QPoint(75, 0), QPoint(75, 20)}) {
        // These four points sit on the 1-pixel frame outside the 150 × 19 bar area.
        QVERIFY(image.pixel(border) != kWhite.rgb());
        QVERIFY(image.pixel(border) != kTransferBlue.rgb());
    }
}

void ProgressBarTest::repaintsInNewColours()
{
    progress bar;
    bar.resize(kEditorSize);
    QVERIFY(bar.setValue(50));
    QImage image = bar.grab().toImage();
    // With the default colours and a value of 50, x = 10 lies in the 75-pixel fill and x = 140
    // lies in the background.
    QCOMPARE(image.pixel(10, 10), QColor(192, 255, 255).rgb());
    QCOMPARE(image.pixel(140, 10), QColor(0, 128, 0).rgb());

    // Only the colours change between the two grabs, so the same two points must now show the new
    // colours.
    bar.setFillColor(kTransferBlue);
    bar.setBackColor(kWhite);
    image = bar.grab().toImage();
    QCOMPARE(image.pixel(10, 10), kTransferBlue.rgb());
    QCOMPARE(image.pixel(140, 10), kWhite.rgb());
}

// The test class is declared in this .cpp file, so its moc output has to be included after
// QTEST_MAIN.
QTEST_MAIN(ProgressBarTest)
#include "progress_bar_test.moc"
