FORMATS v1 (F4.1).
SAVE CSV='from-data-option.csv'.
