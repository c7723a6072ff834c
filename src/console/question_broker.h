#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::console {

// The questions the console asks where a window would ask: each is printed with its number
// ("?3 text  [#3 allow | deny]") and answered by that number ("#3 allow"). A question is forgotten
// when it is answered or withdrawn (the dialog it stood for closed), so the list holds only what
// waits.
class QuestionBroker {
public:
    using Answer = std::function<void(std::string_view argument)>;
    using Print = std::function<void(std::string_view utf8Line)>;
    using QuestionId = int;
    // Questions waiting at once; a peer that opens more dialogs than this cannot grow the list.
    static constexpr std::size_t openQuestionsMax = 256;

    struct Question {
        QuestionId id = 0;
        std::string text;
        std::map<std::string, Answer> answers; // by lower-case answer word
        std::string staysOpenOn;               // an answer that does not settle it, or none
    };

    explicit QuestionBroker(Print print) : m_print(std::move(print)) {}

    // Prints the question and returns its number (0 when too many wait: the oldest then goes, so
    // the newest can always be answered).
    // staysOpenOn names an answer that only helps to decide (asking for information): the question
    // still waits after it.
    QuestionId ask(std::string text, std::map<std::string, Answer> answers, std::string staysOpenOn = {});
    // Forgets a question that can no longer be answered; nothing when it is gone already.
    void withdraw(QuestionId id);
    // "#N word argument": runs that answer. The question is forgotten before the answer runs (the
    // answer may close its dialog or ask again). A wrong number or word is told, nothing else.
    void answer(std::string_view input);

    const std::vector<Question>& waiting() const { return m_questions; }

private:
    void print(const Question& question) const;

    Print m_print;
    std::vector<Question> m_questions;
    QuestionId m_nextId = 1;
};

} // namespace veskar::console
