// A user interface for tests: records every message and question, answers from a queue.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/userinterface.h"

namespace qw::test {

class TRecordingUserInterface : public TUserInterface {
public:
    struct Message {
        TMessageKind kind;
        std::string text;
    };

    std::vector<Message> messages;
    std::vector<std::string> questions;
    std::deque<TAnswer> answers;  // answers to give, in order; an_cancel when empty
    std::vector<std::int64_t> positions;
    std::string progressCaption;
    std::int64_t progressMaximum = 0;
    int progressOpen = 0;
    bool cancelAt = false;  // progress() returns false when true

    void message(TMessageKind kind, const std::string& text) override { messages.push_back({kind, text}); }

    TAnswer ask(TQuestionKind, const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return TAnswer::an_cancel;
        TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }

    void progressBegin(const std::string& caption, std::int64_t maximum) override {
        progressCaption = caption;
        progressMaximum = maximum;
        ++progressOpen;
    }
    bool progress(std::int64_t position) override {
        positions.push_back(position);
        return !cancelAt;
    }
    void progressEnd() override { --progressOpen; }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.text);
        return out;
    }
};

}  // namespace qw::test
