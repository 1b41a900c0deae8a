/*
 * Hands new menus the services a test run installed, or else one system instance built on first
 * use.
 */
#include "MenuServices.h"

#include "SystemMenuServices.h"

namespace KLV
{
namespace
{
    MenuServices* installedServices = nullptr;
} // namespace

MenuServices& MenuServices::getDefault()
{
    static SystemMenuServices system;
    return installedServices != nullptr ? *installedServices : system;
}

void MenuServices::setDefault (MenuServices* services)
{
    installedServices = services;
}
} // namespace KLV
