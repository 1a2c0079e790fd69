// A report module of another build: the right entry points, another version. The editor must
// refuse it rather than hand it objects whose layout it may not share.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const char *lumora_report_module_version()
{
    return "0.0.0/0";
}

extern "C" Q_DECL_EXPORT void lumora_open_report(const void *)
{
    qFatal("a module of another build was called");
}
