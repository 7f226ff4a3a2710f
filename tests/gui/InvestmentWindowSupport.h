#pragma once

#include "SessionWindowSupport.h"

#include "core/informat/Extract.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/prefs/Settings.h"
#include "gui/invest/InvestmentWindow.h"

#include <QStackedWidget>
#include <QStandardItemModel>

namespace tallyfox::test {

using namespace Qt::StringLiterals;

// The type menu's positions: 1 and 2 the sign-dependent choices, then type k at k + 3.
inline constexpr int sellPosition = 0 + 3;
inline constexpr int buyPosition = 1 + 3;
inline constexpr int dividendPosition = 2 + 3;
inline constexpr int depositPosition = 19 + 3;

// What a launch writes that the investment walk reads, and one security known already, as
// after a securities list was imported.
inline void prepareInvestmentStore()
{
    gPrefs->setInteger(settings::defaultAmountsPrecision, settings::amountsPrecision);
    gPrefs->setInteger(settings::defaultPricesPrecision, settings::pricesPrecision);
    gPrefs->setInteger(settings::defaultSharesPrecision, settings::sharesPrecision);
    gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
    gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
    Securities().setList({QVariantMap{{security::name, u"Apple Inc."_s}, {security::symbol, u"AAPL"_s}}});
}

// The HealthEquity fund CSV of the corpus, read with the format the learning dialogue
// stores for it (header row, quoted fields, year-first dates with dashes).
inline void storeHealthEquityFormat()
{
    const QByteArray input =
        readFile(corpusPath(QStringLiteral("invest/bcimport-investment-transactions.csv")));
    Extract dialogue;
    dialogue.setInputCsave(input);
    dialogue.setFormat({{informat::name, u"HealthEquity"_s},
                        {informat::formatType, formattype::investment},
                        {informat::match, u"\"Date\",\"Fund\",\"Category\""_s},
                        {informat::dateStart, u"\""_s},
                        {informat::dateEnd, u"\""_s},
                        {informat::dateDelimiter, u"-"_s}});
    SampleTableControls controls;
    controls.separatorTag = separatortag::csv;
    controls.oneTransactionPerLine = false;
    controls.columnCount = Extract::maxShownColumns;
    controls.enclosingWidth = 600;
    dialogue.parseFields(controls);
    InputFormatRecord learned = dialogue.format();
    learned.insert(informat::symbol, qint64(1));
    learned.insert(informat::type, qint64(2));
    learned.insert(informat::price, qint64(4));
    learned.insert(informat::amount, qint64(5));
    learned.insert(informat::shares, qint64(6));
    Formats().addFormat(learned);
}

// The real main window with its investment window, over a store that knows the precisions a
// launch writes and one security; the investment window is driven by its widgets' names.
class InvestmentWindowFixture : public SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        prepareInvestmentStore();
    }

    InvestmentWindow* invest() const { return window->investmentWindow(); }
    template <typename T> T* in(const QString& name) const
    {
        auto* found = invest()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void press(const QString& name) { QTest::mouseClick(in<QPushButton>(name), Qt::LeftButton); }
    QString shown(const QString& name) const { return in<QLabel>(name)->text(); }
    bool visible(const QString& name) const { return in<QWidget>(name)->isVisibleTo(invest()); }
    QString view() const { return in<QStackedWidget>(u"investViews"_s)->currentWidget()->objectName(); }
    void chooseType(int position)
    {
        auto* menu = in<QComboBox>(u"typeMenu"_s);
        menu->setFocus();
        menu->setCurrentIndex(position);
    }
    bool typeItemEnabled(int position) const
    {
        auto* model = static_cast<QStandardItemModel*>(in<QComboBox>(u"typeMenu"_s)->model());
        return model->item(position)->isEnabled();
    }
    void typeInto(const QString& name, const QString& text)
    {
        QWidget* field = in<QWidget>(name);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            field = combo->lineEdit();
        auto* edit = qobject_cast<QLineEdit*>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    void dropHealthEquity()
    {
        storeHealthEquityFormat();
        ASSERT_TRUE(drop(corpusPath(u"invest/bcimport-investment-transactions.csv"_s)));
        ASSERT_EQ(fieldText(u"inputFormatText"_s), u"HealthEquity"_s);
    }
};

} // namespace tallyfox::test
