#pragma once
// A small configuration for formula tests: a root with two dictionaries.
//   D (id 1): a=4 b=3 x=0.5 y=0.25 zero=0, inv without a value, the expression V (kind 9,
//             the usual owner) and Alm, a plain object (an owner that is not numeric).
//   E (id 2): w=7; E itself communicates and is valid, so $E.this is 0.
#include <cmath>
#include <memory>

#include "kalvero/model/Slownik.h"
#include "kalvero/model/System.h"
#include "kalvero/model/ZmiennaNum.h"

namespace formula_test {

inline kalvero::TZmiennaNum* AddNum(kalvero::TSlownik& dict, const char* name, int id, double value)
{
    auto* v = new kalvero::TZmiennaNum();
    v->SetName(name);
    v->id = id;
    dict.AddChild(v);
    if (!std::isnan(value))
        v->Update(value);
    return v;
}

struct FormulaTree {
    kalvero::TSystem root;
    kalvero::TSlownik* d = nullptr;
    kalvero::TSlownik* e = nullptr;
    kalvero::TZmiennaNum* a = nullptr;
    kalvero::TZmiennaNum* inv = nullptr;
    kalvero::TZmiennaNum* owner = nullptr;
    kalvero::TZmienna* plain = nullptr;

    FormulaTree()
    {
        d = new kalvero::TSlownik("D", "", 1);
        d->id = 1;
        root.InsertAfter(d);
        e = new kalvero::TSlownik("E", "", 1);
        e->id = 2;
        root.InsertAfter(e);
        e->SetCommState(kalvero::kCommOk);
        e->SetFlags(kalvero::zfValid, 1);

        a = AddNum(*d, "a", 1, 4.0);
        AddNum(*d, "b", 2, 3.0);
        AddNum(*d, "x", 3, 0.5);
        AddNum(*d, "y", 4, 0.25);
        AddNum(*d, "zero", 5, 0.0);
        inv = AddNum(*d, "inv", 6, NAN);
        owner = AddNum(*d, "V", 7, NAN);
        owner->kind = kalvero::kKindExpression;
        plain = new kalvero::TZmienna("Alm", "", 100);
        plain->id = 8;
        d->AddChild(plain);
        AddNum(*e, "w", 1, 7.0);
    }
};

} // namespace formula_test
