/*
 * Looks both values up in Env on each call, so a reload takes effect.
 */
#include "config/supabase_config.h"

#include "config/env_file.h"

namespace tavrin {

QString SupabaseConfig::url() { return Env::get(QStringLiteral("SUPABASE_URL")); }
QString SupabaseConfig::anonKey() { return Env::get(QStringLiteral("SUPABASE_ANON_KEY")); }

}  // namespace tavrin
