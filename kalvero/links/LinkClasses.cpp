#include "kalvero/links/LinkClasses.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/model/PrototypeRegistry.h"

namespace kalvero {

namespace {

TZmienna* MakeClientDde(const char* name, const char* description, int32_t kind)
{
    return new TClientDde(name, description, kind);
}

TZmienna* MakeClientTcp(const char* name, const char* description, int32_t kind)
{
    return new TClientTCP(name, description, kind);
}

} // namespace

void RegisterLinkClasses()
{
    SetKindFactory(kKindClientDde, MakeClientDde);
    SetKindFactory(kKindClientTcp, MakeClientTcp);
}

} // namespace kalvero
