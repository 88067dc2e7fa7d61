/*
 * Decides from the two halves' reports, which may arrive in any order, whether to wait, show the
 * page or report a failure. Each report moves one half from Running to Done or Failed and then
 * asks next(). Once next() returns ShowPage or ReportFailure, decided_ makes every later report
 * return Nothing, so the outcome is acted on once.
 */
#include "shell/startup_sequence.h"

namespace quillora {
namespace {

StartupStep only(StartupAction action) { return {action, {}, std::nullopt}; }

}  // namespace

std::string app_url(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

StartupStep StartupSequence::window_prepared(const Status& prepared) {
    // A second report for the same half, or any report after the decision, changes nothing.
    if (decided_ || window_ != Half::Running) return only(StartupAction::Nothing);
    window_ = prepared ? Half::Done : Half::Failed;
    if (!prepared) failure_ = prepared.failure();
    return next();
}

StartupStep StartupSequence::service_ready(std::uint16_t port) {
    if (decided_ || service_ != Half::Running) return only(StartupAction::Nothing);
    service_ = Half::Done;
    port_ = port;
    return next();
}

StartupStep StartupSequence::service_failed(const Failure& failure) {
    if (decided_ || service_ != Half::Running) return only(StartupAction::Nothing);
    service_ = Half::Failed;
    // Only one failure can be stored: the first Failed half decides the start, and later reports
    // are turned away.
    failure_ = failure;
    return next();
}

StartupStep StartupSequence::next() {
    // A failure of either half is reported at once: waiting for the other half would only
    // keep the writer longer from the report.
    if (window_ == Half::Failed || service_ == Half::Failed) {
        decided_ = true;
        return {StartupAction::ReportFailure, {}, failure_};
    }
    if (window_ == Half::Done && service_ == Half::Done) {
        decided_ = true;
        return {StartupAction::ShowPage, app_url(port_), std::nullopt};
    }
    return only(StartupAction::Wait);
}

}  // namespace quillora
