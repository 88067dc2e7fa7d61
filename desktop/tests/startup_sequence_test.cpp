/*
 * Tests StartupSequence, which merges two separate halves (the window preparing its page and the
 * service becoming ready) into one decision per report. The decision is Wait until both halves
 * have reported, ShowPage with the service's address once both succeed, ReportFailure for the
 * first failure, and Nothing for everything after a decision. Each Event feeds one report into a
 * sequence and returns the resulting StartupStep. Each case gives an order of reports and the
 * steps expected for them.
 */
#include "shell/startup_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quillora {
namespace {

using A = StartupAction;
using Event = std::function<StartupStep(StartupSequence&)>;

// A window-side failure and a service-side failure. They differ in text and in the flag, so the
// test can tell which one was reported.
const Failure kNoView{"无法注册页面消息通道", true};
const Failure kServiceEnded{"内置服务组件在就绪前已退出", false};

const Event window_ok = [](StartupSequence& s) { return s.window_prepared(Status{}); };
const Event window_failed = [](StartupSequence& s) { return s.window_prepared(kNoView); };
// 43117 is the port that show() expects in the page address.
const Event service_ready = [](StartupSequence& s) { return s.service_ready(43117); };
const Event service_failed = [](StartupSequence& s) { return s.service_failed(kServiceEnded); };

// The page address is built from the port that service_ready reported.
StartupStep show() { return {A::ShowPage, "http://127.0.0.1:43117/", std::nullopt}; }
StartupStep report(const Failure& failure) { return {A::ReportFailure, {}, failure}; }
// A step with only an action, with no address and no failure.
StartupStep only(A action) { return {action, {}, std::nullopt}; }

TEST(StartupSequence, PageIsShownOnceBothHalvesAreDoneAndAFailureOnlyEverReports) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<StartupStep> expected;
    };
    // A failure is reported at once, whichever half reported it and in whatever order. After the
    // first decision, every later report gives Nothing, so the page is never shown twice and a
    // second failure is not reported.
    const Case cases[] = {
        {"window first", {window_ok, service_ready}, {only(A::Wait), show()}},
        {"service first", {service_ready, window_ok}, {only(A::Wait), show()}},
        // The service's end is reported at once, without waiting for the web view.
        {"service fails first", {service_failed, window_ok}, {report(kServiceEnded), only(A::Nothing)}},
        {"service fails after the window", {window_ok, service_failed}, {only(A::Wait), report(kServiceEnded)}},
        {"window fails, service answers later", {window_failed, service_ready}, {report(kNoView), only(A::Nothing)}},
        {"service answers, window fails", {service_ready, window_failed}, {only(A::Wait), report(kNoView)}},
        // Two failures make one report: the first.
        {"both fail", {service_failed, window_failed}, {report(kServiceEnded), only(A::Nothing)}},
        // A half reports once; a repeat decides nothing and never shows the page twice.
        {"repeats", {window_ok, window_ok, service_ready, service_ready, window_failed},
         {only(A::Wait), only(A::Nothing), show(), only(A::Nothing), only(A::Nothing)}},
        {"service repeats before the window", {service_ready, service_failed, window_ok},
         {only(A::Wait), only(A::Nothing), show()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sequence for each case keeps one case's reports out of the next.
        StartupSequence sequence;
        std::vector<StartupStep> steps;
        // One step is recorded for each report, in order, so the comparison also checks when each
        // decision was made.
        for (const auto& event : c.events) steps.push_back(event(sequence));
        EXPECT_EQ(steps, c.expected);
    }
}

}  // namespace
}  // namespace quillora
