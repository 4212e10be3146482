/*
 * Names match when their UpcaseName forms do; differing lengths skip the folding.
 */
#include "files/name_fold.h"

namespace zh {

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && UpcaseName(a) == UpcaseName(b);
}

}  // namespace zh
