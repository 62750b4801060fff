// Where dumps and timing lists go, and where custom parameter files are looked for unless the endpoint says otherwise.
// The library never creates it.
#pragma once

namespace qel {

constexpr wchar_t data_folder[] = L"C:\\ProgramData\\Quelvara";

}  // namespace qel
