/*
 * Feeds made-up write progress into burn::CDiscFormatDataEvent and checks the action text and the
 * progress record it keeps. Progress() builds the values, DiscFormat2DataEventArgs carries them
 * into OnUpdate, and an attached observer reads the resulting text back from the sink.
 */
#include "burn/imapi/CDiscFormatDataEvent.h"
#include "burn/imapi/WriteActionTexts.h"
#include "win/burn/imapi/DiscFormat2DataEventArgs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Update() brings no data, so the observer fetches the text from the sink. It holds the sink by a
// raw pointer, which must stay valid as long as updates can arrive.
class TextObserver : public com::ObserverInterface {
public:
    explicit TextObserver(burn::CDiscFormatDataEvent* p_pSink) : m_pSink(p_pSink) {}
    void Update() override { m_texts.push_back(m_pSink->GetCurrentAction()); }
    burn::CDiscFormatDataEvent* m_pSink;
    std::vector<std::wstring> m_texts;
};

// Each field gets a different number, so that two mixed-up fields show in the record.
win::burn::WriteProgress Progress(int p_nAction) {
    win::burn::WriteProgress l_p;
    l_p.action = static_cast<win::burn::WriteAction>(p_nAction);
    l_p.nElapsedSeconds = 1;
    l_p.nRemainingSeconds = 2;
    l_p.nTotalSeconds = 3;
    l_p.nStartLba = 4;
    l_p.nSectorCount = 5;
    l_p.nLastReadLba = 6;
    l_p.nLastWrittenLba = 7;
    l_p.nTotalSystemBuffer = 8;
    l_p.nUsedSystemBuffer = 9;
    l_p.nFreeSystemBuffer = 10;
    return l_p;
}

TEST(CDiscFormatDataEvent, ActionsBecomeTextsAndValidatingShowsNone) {
    auto l_pSink = burn::CDiscFormatDataEvent::CreateEventSink();
    auto l_pObserver = std::make_shared<TextObserver>(l_pSink.get());
    l_pSink->Attach(l_pObserver);
    // Five updates leave three texts: 2, 4 and 6 have one to show, while 0 (validating) and 99
    // reach no observer.
    for (int l_nAction : {0, 2, 4, 6, 99}) {
        win::DiscFormat2DataEventArgs l_args(Progress(l_nAction));
        EXPECT_EQ(l_pSink->OnUpdate(nullptr, &l_args), win::S_OK);
    }
    // An action past the table keeps the last text and tells nobody.
    EXPECT_EQ(l_pObserver->m_texts, (std::vector<std::wstring>{L"Initializing hardware!",
                                                               L"Writing data!", L"Completed"}));
    EXPECT_EQ(l_pSink->GetCurrentAction(), L"Completed");
    EXPECT_EQ(burn::WriteActionText(8), nullptr);
    EXPECT_EQ(burn::WriteActionText(-1), nullptr);
}

TEST(CDiscFormatDataEvent, TheRecordHoldsWhatTheActionReports) {
    auto l_pSink = burn::CDiscFormatDataEvent::CreateEventSink();
    using Record = burn::CDiscFormatDataEvent::ProgressRecord;
    struct Case {
        int nAction;
        Record record;
    };
    // One sink takes all cases in this order. Action 5 keeps the three times and action 2 nothing,
    // so values left over from the full record of action 4 would be noticed.
    const Case l_cases[] = {
        {4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {5, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}},
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& l_c : l_cases) {
        win::DiscFormat2DataEventArgs l_args(Progress(l_c.nAction));
        l_pSink->OnUpdate(nullptr, &l_args);
        EXPECT_EQ(l_pSink->GetLastRecord(), l_c.record) << l_c.nAction;
    }
}

} // namespace
