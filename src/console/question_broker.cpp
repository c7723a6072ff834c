/*
 * Keeps the waiting questions in the order they were asked and routes each typed answer to its
 * stored callback. Callbacks may change the list while they run, so no iterator into it is used
 * after one is called.
 */
#include "console/question_broker.h"

#include "console/console_text.h"

#include <algorithm>
#include <charconv>

namespace veskar::console {

QuestionBroker::QuestionId QuestionBroker::ask(std::string text, std::map<std::string, Answer> answers,
                                               std::string staysOpenOn)
{
    if (m_questions.size() >= openQuestionsMax) {
        m_questions.erase(m_questions.begin());
    }
    // Numbers only count up and are not reused, so an answer to a forgotten question cannot reach
    // a newer one.
    Question question{m_nextId++, std::move(text), std::move(answers), std::move(staysOpenOn)};
    print(question);
    m_questions.push_back(std::move(question));
    return m_questions.back().id;
}

void QuestionBroker::print(const Question& question) const
{
    std::string choices;
    // The map is sorted by word, so choices appear alphabetically, whatever order the caller gave
    // them in.
    for (const auto& [word, action] : question.answers) {
        choices += choices.empty() ? word : " | " + word;
    }
    const std::string number = std::to_string(question.id);
    m_print("?" + number + " " + question.text + "  [#" + number + " " + choices + "]");
}

void QuestionBroker::withdraw(QuestionId id)
{
    std::erase_if(m_questions, [&](const Question& q) { return q.id == id; });
}

void QuestionBroker::answer(std::string_view input)
{
    // Expects input to start with "#"; an empty view would make substr throw. "#3 allow x" splits
    // into "3" and "allow x", then into "allow" and the argument "x".
    auto [head, rest] = splitWord(input.substr(1));
    QuestionId id = 0;
    if (std::from_chars(head.data(), head.data() + head.size(), id).ec != std::errc{}) {
        m_print("Answer a question with #N and one of its answers, e.g. #1 yes.");
        return;
    }
    auto it =
        std::find_if(m_questions.begin(), m_questions.end(), [&](const Question& q) { return q.id == id; });
    if (it == m_questions.end()) {
        m_print("No question #" + std::to_string(id) + " is waiting.");
        return;
    }
    auto [word, argument] = splitWord(rest);
    auto action = it->answers.find(lower(word));
    if (action == it->answers.end()) {
        m_print("Question #" + std::to_string(id) + " has no answer \"" + std::string(word) + "\".");
        return;
    }
    // A copy, because erasing the question, here or inside the callback, destroys the stored
    // function. The argument stays valid, as it points into the input line.
    Answer run = action->second;
    if (action->first == it->staysOpenOn) {
        run(argument);
        // The answer may have closed the dialog behind the question; otherwise it still waits.
        if (std::any_of(m_questions.begin(), m_questions.end(),
                        [&](const Question& q) { return q.id == id; })) {
            m_print("Question #" + std::to_string(id) + " still waits for an answer.");
        }
        return;
    }
    m_questions.erase(it);
    run(argument);
}

} // namespace veskar::console
