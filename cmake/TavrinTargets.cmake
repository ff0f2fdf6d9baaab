# Strict warnings on our own targets only.
function(tavrin_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # QCoro/Qt headers under GCC 12 emit this for coroutine frames.
  target_compile_options(${target} PRIVATE -Wno-mismatched-new-delete)
  # GCC 12 reports std::variant members of Qt types as maybe-uninitialized at -O2/-O3 (false positives).
  target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
endfunction()

# The heavy headers almost every file of ours includes, compiled once per target kind.
set(TAVRIN_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QDateTime> <QtCore/QPointer> <QtCore/QVariant>
  <QtQml/QQmlEngine> <QtQuick/QQuickItem>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)
