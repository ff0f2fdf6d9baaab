#pragma once
// The backend project's address and public key, from the environment file.
#include <QString>

namespace tavrin {

class SupabaseConfig {
public:
    // "SUPABASE_URL"; "" when missing; throws NotInitialised before the environment is loaded.
    static QString url();
    // "SUPABASE_ANON_KEY"; "" when missing; throws NotInitialised before the environment is loaded.
    static QString anonKey();
};

}  // namespace tavrin
