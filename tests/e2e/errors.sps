GET CSV='scores.csv'.
FROBNICATE the data.
WEIGHT BY nosuch.
VARIABLE LABELS v1 'Still here'.
SET WIDTH=90.
SAVE CSV='after-errors.csv'.
