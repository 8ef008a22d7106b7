/*
 * Checks the observer subject, which holds a single observer, and the attachment that ties an
 * observer to a scope. A counter in the test's observer shows which notifications arrived.
 */
#include "burn/com/ObserverAttachment.h"
#include "burn/com/ObserverSubject.h"

#include <gtest/gtest.h>

namespace {

class CountingObserver : public com::ObserverInterface {
public:
    void Update() override { ++m_nUpdates; }
    int m_nUpdates = 0;
};

TEST(ObserverSubject, NotifyReachesTheOneStoredObserver) {
    com::ObserverSubject l_subject;
    auto l_pFirst = std::make_shared<CountingObserver>();
    auto l_pSecond = std::make_shared<CountingObserver>();
    // Notifying with no observer attached has to pass without effect.
    l_subject.Notify(L"nobody listens");
    l_subject.Attach(l_pFirst);
    l_subject.Attach(l_pSecond); // replaces the first
    l_subject.Notify(L"x");
    EXPECT_EQ(l_pFirst->m_nUpdates, 0);
    EXPECT_EQ(l_pSecond->m_nUpdates, 1);
}

TEST(ObserverSubject, DetachOfAnotherObserverStillClearsTheStoredOne) {
    com::ObserverSubject l_subject;
    auto l_pStored = std::make_shared<CountingObserver>();
    l_subject.Attach(l_pStored);
    // Detach is given an observer that was never attached, so its argument does not select what is
    // removed.
    l_subject.Detach(std::make_shared<CountingObserver>());
    l_subject.Notify(L"x");
    EXPECT_EQ(l_pStored->m_nUpdates, 0);
}

TEST(ObserverAttachment, AttachesForItsLifeOnly) {
    auto l_pSubject = std::make_shared<com::ObserverSubject>();
    auto l_pObserver = std::make_shared<CountingObserver>();
    {
        com::ObserverAttachment l_attachment(l_pSubject, l_pObserver);
        // This call is counted; the one after the block is not, because the attachment's
        // destructor has detached the observer, so the total is 1.
        l_pSubject->Notify(L"x");
    }
    l_pSubject->Notify(L"x");
    EXPECT_EQ(l_pObserver->m_nUpdates, 1);
}

} // namespace
