// An entity's name: what collision messages report for each side and what menus and
// gameplay look entities up by. Record "C: Name": the JSON value is the name string.
#pragma once

#include <string>

struct NameComponent {
    std::string name;
};
