# Sourced by scripts/release and scripts/sign: the names of the variables
# that name the key and the rest (see scripts/sign), after SECSTATUS_SIGN_;
# and those that name files, which are the caller's: relative ones are
# taken from the folder the release is started in.
signing_names="PKCS12 PKCS11_KEY PKCS11_MODULE CERTS ROOTS PASSWORD_FILE PASSWORD TIMESTAMP_URL"
signing_files="PKCS12 PKCS11_MODULE CERTS ROOTS PASSWORD_FILE"
