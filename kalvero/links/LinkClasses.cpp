#include "kalvero/links/LinkClasses.h"

#include "kalvero/links/ClientDde.h"
#include "kalvero/links/ClientTcp.h"
#include "kalvero/model/PrototypeRegistry.h"

namespace kalvero {

void RegisterLinkClasses()
{
    SetClassFactory("TClientDde", MakeObjectOf<TClientDde>);
    SetClassFactory("TClientTCP", MakeObjectOf<TClientTCP>);
}

} // namespace kalvero
