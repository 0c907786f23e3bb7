#pragma once
// A demo configuration for the editor tests (the six lists, a Modbus device "Licznik" with
// two registers, a value "Zadana" in "Exp"), a recorder for the properties dialog hook and
// helpers that answer modal dialogs.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QWidget;

namespace kalvero {
class TSlownik;
class TSystem;
class TZmienna;
class TZmiennaNum;
} // namespace kalvero

namespace kalvero::test {

std::string Ansi(std::string_view utf8);
QString Q(std::string_view ansi);

struct DemoConfig {
    DemoConfig();
    ~DemoConfig();
    TSystem& sys;
    TSlownik* device = nullptr;
    TZmiennaNum* curr = nullptr;
    TSlownik* exp = nullptr;
    TZmienna* catalogue = nullptr;

    int TopLevelCount() const;
    TZmienna* LastTopLevel() const;
};

// Replaces TZmienna::EditDialogHook for its life: records every object offered and answers
// with `answer` (1 OK, 2 cancel), after `edit` when given.
struct DialogAnswers {
    explicit DialogAnswers(int answer);
    ~DialogAnswers();
    int answer;
    std::function<void(TZmienna&)> edit;
    std::vector<std::string> offered; // names as offered
};

// Runs `act` on the next modal dialog to open (polled until one is up, with a deadline).
void OnNextModal(std::function<void(QWidget*)> act);

} // namespace kalvero::test
