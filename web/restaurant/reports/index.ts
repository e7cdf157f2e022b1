// The restaurant reports, loaded as a module of their own the first time the screen is opened.
export { RestaurantReports, IngredientsUsed } from './RestaurantReports';
