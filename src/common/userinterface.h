// The channel through which core operations talk to the user.
//
// Core code never shows anything itself: it reports messages, asks questions and reports
// progress through this interface. The GUI implements it with message boxes and progress
// bars, the command-line tool on the terminal, tests with a recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace qw {

enum class TMessageKind { mk_error, mk_warning, mk_information };

enum class TAnswer { an_yes, an_no, an_cancel };

enum class TQuestionKind {
    qk_yesnocancel,  // Yes / No / Cancel
    qk_yescancel,    // Yes / Cancel
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // An error, warning or information message; the text is shown exactly as given.
    virtual void message(TMessageKind kind, const std::string& text) = 0;

    // A question; the answer is one of the buttons the kind offers.
    virtual TAnswer ask(TQuestionKind kind, const std::string& text) = 0;

    // Progress of a long operation: begin with a caption and a maximum, then positions,
    // then end. Returns false from progress() when the user asked to cancel.
    virtual void progressBegin(const std::string& caption, std::int64_t maximum) = 0;
    virtual bool progress(std::int64_t position) = 0;
    virtual void progressEnd() = 0;

    // Busy indication for short operations without a known length (the busy cursor).
    virtual void busy(bool /*on*/) {}

    // Whether the file at `path`, protected for `reason` ("is read-only"), may be replaced. By
    // default the question "The file PATH REASON. Replace it?" (Yes / Cancel).
    virtual bool confirmReplace(const std::string& path, const std::string& reason) {
        return ask(TQuestionKind::qk_yescancel, "The file " + path + " " + reason + ". Replace it?") == TAnswer::an_yes;
    }

    void error(const std::string& text) { message(TMessageKind::mk_error, text); }
    void warning(const std::string& text) { message(TMessageKind::mk_warning, text); }
    void information(const std::string& text) { message(TMessageKind::mk_information, text); }
};

// Progress for the length of a scope: begins when made, ends when destroyed. Silent when no
// interface is given or `show` is false.
class TProgressScope {
public:
    TProgressScope(TUserInterface* ui, bool show, std::int64_t maximum, const std::string& caption = "")
        : ui_(show ? ui : nullptr) {
        if (ui_) ui_->progressBegin(caption, maximum);
    }
    ~TProgressScope() {
        if (ui_) ui_->progressEnd();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
    // False when the user asked to cancel.
    bool Step(std::int64_t position) { return ui_ ? ui_->progress(position) : true; }

private:
    TUserInterface* ui_;
};

// Hands every call to another interface, which can be exchanged while the object lives.
// Wrappers derive from it and override only what they change.
class TForwardingUserInterface : public TUserInterface {
public:
    explicit TForwardingUserInterface(TUserInterface* target) : target_(target) {}
    void SetTarget(TUserInterface* target) { target_ = target; }
    TUserInterface* Target() const { return target_; }

    void message(TMessageKind kind, const std::string& text) override { target_->message(kind, text); }
    TAnswer ask(TQuestionKind kind, const std::string& text) override { return target_->ask(kind, text); }
    void progressBegin(const std::string& caption, std::int64_t maximum) override {
        target_->progressBegin(caption, maximum);
    }
    bool progress(std::int64_t position) override { return target_->progress(position); }
    void progressEnd() override { target_->progressEnd(); }
    void busy(bool on) override { target_->busy(on); }
    bool confirmReplace(const std::string& path, const std::string& reason) override {
        return target_->confirmReplace(path, reason);
    }

private:
    TUserInterface* target_;
};

// An interface that shows nothing and answers every question with a fixed answer.
class TSilentUserInterface : public TUserInterface {
public:
    explicit TSilentUserInterface(TAnswer answer = TAnswer::an_cancel) : answer_(answer) {}
    void message(TMessageKind, const std::string&) override {}
    TAnswer ask(TQuestionKind, const std::string&) override { return answer_; }
    void progressBegin(const std::string&, std::int64_t) override {}
    bool progress(std::int64_t) override { return true; }
    void progressEnd() override {}

private:
    TAnswer answer_;
};

}  // namespace qw
