/*
 * Maps each failure to one fixed English sentence and, for display, passes that sentence through
 * the localization lookup. The sentence doubles as the lookup key, so rewording one here also
 * means changing its entry in the string tables.
 */
#include "AI/ModelError.h"

#include "Language/Localization.h"

QString englishMessage(ModelError error) {
    // Without a default label, a compiler that checks enum switches can point out a newly added
    // error that has no message.
    switch (error) {
    // endpoint() returns this one error for a blank model name and for every refused address, so
    // the text has to cover both.
    case ModelError::invalidConfiguration:
        return LOCALIZABLE("Enter a model name and a valid HTTPS API address. Localhost may use HTTP.");
    case ModelError::keychain:
        return LOCALIZABLE("The API key could not be saved or read. Check Keychain access and retry.");
    case ModelError::unauthorized:
        return LOCALIZABLE("Authentication failed. Check the API key and model access.");
    case ModelError::rateLimited:
        return LOCALIZABLE("The service is busy or the quota is exhausted. Retry later.");
    case ModelError::server:
        return LOCALIZABLE("The model service returned an error. Check the address and retry.");
    case ModelError::invalidResponse:
        return LOCALIZABLE("The service did not return a supported chat response.");
    case ModelError::imagesUnsupported:
        return LOCALIZABLE("This model is not configured for images. Enable image support or select text materials.");
    case ModelError::tooLarge:
        return LOCALIZABLE("The selected materials are too large. Select fewer items and retry.");
    // Ranges, stop sequences, system prompt length and thinking combinations all end here when
    // validateGeneration() refuses them.
    case ModelError::invalidParameters:
        return LOCALIZABLE(
            "Check model parameters: use valid ranges and choose either thinking effort or a thinking budget.");
    // Also returned when the output limit alone reaches the context budget, before any question is
    // measured.
    case ModelError::contextExceeded:
        return LOCALIZABLE("The current question and materials exceed the context budget. Increase the budget "
                           "or select fewer materials.");
    case ModelError::unsupportedParameters:
        return LOCALIZABLE("The service rejected this configuration. Check the model name and supported "
                           "parameters, or use service defaults.");
    case ModelError::outputBudgetExhausted:
        return LOCALIZABLE("The model reached its output limit before returning an answer. Increase the output "
                           "limit or reduce thinking effort.");
    case ModelError::modelLimit:
        return LOCALIZABLE("You can save up to 64 models.");
    case ModelError::sharingConsentRequired:
        return LOCALIZABLE("Confirm AI sharing before sending. Your question is still here.");
    case ModelError::keyHasControlCharacters:
        return LOCALIZABLE("The API key contains a line break or another control character. Paste the key alone.");
    }
    // Reached only by a value outside the enumerators; the result is then an empty string.
    return {};
}

QString errorDescription(ModelError error) {
    return localized(englishMessage(error));
}
